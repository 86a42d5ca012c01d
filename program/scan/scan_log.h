// The scan log: one text file per program run, beside the executable, named
// by the UTC moment it was opened; one line per detection, ended process and
// removal, stamped with local time and written in the system's ANSI code
// page (the locale's character set on POSIX).
//
// A log of the same name that exists already (two starts within a second)
// is appended to, never written over. Each line reaches the file in one
// write under a lock, so lines of the two threads never interleave. When
// the file cannot be opened, every line is dropped without a word.
#pragma once

#include <mutex>

#include "platform/append_file.h"
#include "platform/clock.h"
#include "platform/text16.h"

class CScanLog {
 public:
  // Opens or creates strFolder + FormatLogFileName(utc); strFolder ends
  // with a separator. Answers whether the log is open.
  bool Open(const String16& strFolder, const DateTime& utc);
  bool IsOpen() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_file.IsOpen();
  }

  // The program keeps its log open to the end; tests close it to read it
  // (only write sharing is offered while it is open).
  void Close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_file.Close();
  }

  // One line stamped with the local time now. A null text writes nothing.
  void WriteLine(const Char16* pszText);
  void WriteLine(const Char16* pszText, const DateTime& local);

 private:
  mutable std::mutex m_mutex;
  AppendFile m_file;
};

// "AntiVirusLog_YYYY_MM_DD_hh_mm_ss.txt"
String16 FormatLogFileName(const DateTime& utc);
// The log text of a file removed into the recycle bin: "删除病毒文件", one
// space, the path.
String16 FormatRemovalText(const String16& strPath);
// "YYYY_MM_DD_hh_mm_ss <text>\r\n"
String16 FormatLogLine(const DateTime& local, const Char16* pszText);

// The program's log (ScanState::hLog): opened once, in the executable's
// folder, named by the UTC time now.
void OpenScanLog();
// One line into the program's log.
void WriteLogLine(const Char16* pszText);
