// The directory walk: every entry below one path, depth first; each regular
// file that passes the skip rules is counted, tested and, when it is the
// worm, logged and listed. The walk changes nothing on disk.
#pragma once

#include "platform/text16.h"

class CScanSession;

// Walks strPath: a folder (or a missing or empty path) is listed with the
// pattern <path><sep>*.*, anything else is looked up as itself. Returns
// early once the scan is stopped.
void ScanPath(CScanSession& session, String16 strPath);

// The skip rules for files, by character positions of the full path:
// characters 4..11 equal to "RECYCLER" or 4..15 to "$RECYCLE.BIN" (ASCII
// case ignored), or "virusbak" anywhere (case kept).
bool IsSkippedFile(const String16& strFullPath);

// The log text of a detection: "发现病毒文件：" followed by the path.
String16 FormatDetectionText(const String16& strPath);
