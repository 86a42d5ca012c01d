// The one record of the scan's state that the dialog's thread and the scan
// thread share, and the test-and-count step.
//
// Counters are atomics: each is written by one thread at a time and read
// whole by the other. strItemName and strItemPath are written only by a
// running scan, under its CScanControl lock. The path members that say what
// to walk live in the dialog (scan_host.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/bool32.h"
#include "platform/text16.h"
#include "platform/thread.h"
#include "program/scan/scan_control.h"
#include "program/scan/scan_log.h"

class CScanHost;

struct ScanState {
  std::atomic<BOOL> bIdle{TRUE};      // no scan runs
  std::atomic<BOOL> bPaused{FALSE};   // the running scan is paused; written by control only
  ScopedThread hThread;               // current or last scan thread (dialog's thread only)
  uint32_t dwThreadId = 0;
  CScanHost* pDlg = nullptr;          // the dialog the scan reports to
  std::atomic<int32_t> nFilesScanned{0};
  std::atomic<int32_t> nVirusFound{0};
  std::atomic<int32_t> nDeleted{0};
  String16 strItemName;               // list name of the item under test
  String16 strItemPath;               // its full path
  CScanLog hLog;                      // the run's scan log (scan_log.h)
  CScanControl control{bPaused};      // pause, stop and the scan's ticket
};

// The program's record.
extern ScanState g_scanState;

// "扫描%d个文件.发现%d个病毒.删除%d个病毒" filled with the three counters:
// the text UpdateCounters shows.
String16 FormatCountersText(const ScanState& state);

// "完成！共扫描文件%d个，发现病毒%d个。": the text of the summary box.
String16 FormatSummaryText(int32_t nFilesScanned, int32_t nVirusFound);
