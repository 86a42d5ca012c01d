// What makes torvane-scan's JSON output a record of one machine's run, to
// be gathered with many others: its summary, the last line, names the
// host, the start time, the scanner's version and the exit status:
//
//   {"event":"summary",...,"seconds":S,"host":H,"started":"2026-12-15T09:11:32Z",
//    "version":"1.2.0.1","exit":N}
//
// A record is whole only with that line: a run cut short leaves none.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/text16.h"

struct RunRecord {
  String16 strHost;
  DateTime started;  // UTC
};

// This machine's name and the time now.
RunRecord BeginRunRecord();

// The summary's record fields, each with its leading comma.
std::string RunRecordFields(const RunRecord& record, int nExitStatus);

// UTC time as ISO 8601 to the second: "YYYY-MM-DDTHH:MM:SSZ".
String16 FormatIsoUtc(const DateTime& utc);
// The same form read back; false for anything else, or a date or time
// that cannot be.
bool ParseIsoUtc(std::u16string_view text, DateTime* pUtc);
