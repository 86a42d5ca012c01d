// The directory walk: every entry below one path, depth first; each regular
// file that passes the skip rules is counted, tested and, when it is the
// worm, logged and listed. The walk changes nothing on disk.
#pragma once

#include "platform/text16.h"

class CScanSession;

// What the walk does with each file that passes the skip rules, in walk
// order. The walk's own step tests the file at once (TestWalkedFile); a
// step may instead hand the check elsewhere and report it later, in the
// same order, through CountWalkedFile and ReportWalkedFile. Answers false
// once the scan is stopped, which ends the walk.
class CWalkFileStep {
 public:
  virtual ~CWalkFileStep() = default;
  virtual bool TestFile(CScanSession& session, const String16& strName, const String16& strFull) = 0;
  // A folder not entered, since the folder it leads to was entered before
  // in this scan; reported at once (ReportSkippedLink) unless a step that
  // reports files later keeps it in their order.
  virtual bool SkipLink(CScanSession& session, const String16& strFull);
  // An entry not read, a link that leads nowhere; reported at once
  // (ReportNotRead) unless a step that reports files later keeps it in
  // their order.
  virtual bool NotRead(CScanSession& session, const String16& strFull);
};

// Walks strPath: a folder (or a missing or empty path) is listed with the
// pattern <path><sep>*.*, anything else is looked up as itself. Returns
// early once the scan is stopped. Each file is tested at once.
void ScanPath(CScanSession& session, String16 strPath);
// The same walk with each file given to step.
void ScanPath(CScanSession& session, String16 strPath, CWalkFileStep& step);

// Whether the walk lists strPath at all: its search pattern (above) is
// shorter than SEARCH_PATTERN_MAX characters. A longer one yields nothing.
bool IsWalkablePath(const String16& strPath);

// The steps for one file: count it and make it the item under test; then,
// with the file check's answer, count a detection, log and list it, and
// refresh the counters. TestWalkedFile takes both with the check between.
// Each answers false once the scan is stopped.
bool CountWalkedFile(CScanSession& session, const String16& strName, const String16& strFull);
bool ReportWalkedFile(CScanSession& session, const String16& strName, const String16& strFull,
                      int nCheckAnswer);
bool TestWalkedFile(CScanSession& session, const String16& strName, const String16& strFull);
// The host hears of a folder not entered again (NoteSkippedLink); false
// once the scan is stopped.
bool ReportSkippedLink(CScanSession& session, const String16& strFull);
// The host hears of an entry not read (NoteNotRead); false once the scan
// is stopped.
bool ReportNotRead(CScanSession& session, const String16& strFull);

// The skip rules for files, by character positions of the full path:
// characters 4..11 equal to "RECYCLER" or 4..15 to "$RECYCLE.BIN" (ASCII
// case ignored), or "virusbak" anywhere (case kept).
bool IsSkippedFile(const String16& strFullPath);

// The log text of a detection: "发现病毒文件：" followed by the path.
String16 FormatDetectionText(const String16& strPath);
