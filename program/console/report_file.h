// --report FILE: the run's JSON lines, written to a file as well as to
// standard output, so that a record reaches a share or a collected folder
// whatever standard output is. FILE is made anew for each run.
//
// Writing stops at the first write that does not go through whole: the
// file then reads as a record cut short, never as a whole record with a
// line missing.
#pragma once

#include <string_view>

#include "platform/append_file.h"
#include "platform/text16.h"

class CReportFile {
 public:
  // Creates FILE, or empties it; false with the system's reason.
  bool Open(const String16& strPath, String16* pstrReason);
  // One whole line, its line end included.
  void WriteLine(std::string_view line);
  // A write failed: the file holds less than the run wrote.
  bool Failed() const { return m_bFailed; }

 private:
  AppendFile m_file;
  bool m_bFailed = false;
};
