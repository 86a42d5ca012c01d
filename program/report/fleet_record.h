// One machine's run, read from a record file that torvane-scan wrote with
// --json or --report (run_record.h): its event lines, then the summary
// naming host, start time, version and exit status.
//
// A record is taken only when it is whole and agrees with itself: every
// line an event, the summary last and ended by its line end, and the
// summary's counts those of the lines above it. Anything else is not
// guessed at: a file that breaks off (no summary, or a last line with no
// line end) is cut short; one that does not read as a record at all, or
// contradicts itself, is not a record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/clock.h"
#include "platform/text16.h"

// Larger files are not read: a record holds a line per detection.
constexpr uint64_t RECORD_FILE_MAX = 64ull << 20;

enum RecordResult {
  RECORD_OK,
  RECORD_CUT_SHORT,
  RECORD_NOT_A_RECORD,
  RECORD_UNREADABLE,  // the file itself could not be read (record_files.h)
};

struct FleetRecord {
  String16 strFile;  // where it was read; the caller's to set
  String16 strHost;
  String16 strStarted;  // UTC, as written (ISO 8601)
  DateTime started;
  String16 strVersion;
  int64_t nScanned = 0;
  int64_t nFound = 0;
  int64_t nRemoved = 0;
  int64_t nOnDisk = 0;  // files detected and not removed
  int nExit = 0;
  bool bInterrupted = false;
  bool bLatest = true;  // the newest record of its host (fleet_table.h)
};

// The record in cb bytes at pb; for the other answers *pstrWhy says what
// is wrong, with the line it is in ("cut short in line 3 (no line end)",
// "line 2 is not an event of a record").
RecordResult ReadRecord(const uint8_t* pb, size_t cb, FleetRecord* pRecord, String16* pstrWhy);

// Why the machine needs attention ("still on disk", "interrupted", "not
// all scanned", joined by commas); empty when it does not.
String16 AttentionText(const FleetRecord& record);
