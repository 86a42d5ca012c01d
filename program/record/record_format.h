// The lines of a scan's record: torvane-scan writes them with --json and
// --report (program/console), torvane-report reads them back
// (program/report). Each line is one JSON object whose first member names
// its event; the summary is the last line:
//
//   {"event":"detection","path":P,"name":N}
//   {"event":"process_ended","path":P,"pid":N}
//   {"event":"removed","path":P}
//   {"event":"remove_failed","path":P,"reason":R}
//   {"event":"link_skipped","path":P}
//   {"event":"summary","scanned":N,"found":N[,"removed":N][,"links_skipped":N]
//    [,"interrupted":true],"seconds":S,"host":H,"started":T,"version":V,"exit":N}
//
// Records already gathered on shares are read by newer reports: a name
// here is never changed, only added.
#pragma once

#include <string>
#include <string_view>

constexpr std::string_view RECORD_EVENT_DETECTION = "detection";
constexpr std::string_view RECORD_EVENT_PROCESS_ENDED = "process_ended";
constexpr std::string_view RECORD_EVENT_REMOVED = "removed";
constexpr std::string_view RECORD_EVENT_REMOVE_FAILED = "remove_failed";
constexpr std::string_view RECORD_EVENT_LINK_SKIPPED = "link_skipped";
constexpr std::string_view RECORD_EVENT_SUMMARY = "summary";

constexpr std::string_view RECORD_FIELD_EVENT = "event";
// Of the events.
constexpr std::string_view RECORD_FIELD_PATH = "path";
constexpr std::string_view RECORD_FIELD_NAME = "name";
constexpr std::string_view RECORD_FIELD_PID = "pid";
constexpr std::string_view RECORD_FIELD_REASON = "reason";
// Of the summary.
constexpr std::string_view RECORD_FIELD_SCANNED = "scanned";
constexpr std::string_view RECORD_FIELD_FOUND = "found";
constexpr std::string_view RECORD_FIELD_REMOVED = "removed";
constexpr std::string_view RECORD_FIELD_LINKS_SKIPPED = "links_skipped";
constexpr std::string_view RECORD_FIELD_INTERRUPTED = "interrupted";
constexpr std::string_view RECORD_FIELD_SECONDS = "seconds";
constexpr std::string_view RECORD_FIELD_HOST = "host";
constexpr std::string_view RECORD_FIELD_STARTED = "started";
constexpr std::string_view RECORD_FIELD_VERSION = "version";
constexpr std::string_view RECORD_FIELD_EXIT = "exit";

// torvane-scan's exit status, which the summary's "exit" repeats.
constexpr int SCAN_EXIT_CLEAN = 0;
constexpr int SCAN_EXIT_FOUND = 1;
constexpr int SCAN_EXIT_USAGE = 2;
constexpr int SCAN_EXIT_INCOMPLETE = 2;  // shares the usage error's number
constexpr int SCAN_EXIT_LEFT_ON_DISK = 3;

// What every line begins with: {"event":"
inline std::string RecordLineLead() { return "{\"" + std::string(RECORD_FIELD_EVENT) + "\":\""; }

// An event line up to its closing brace: {"event":"NAME"
inline std::string RecordEventStart(std::string_view event) {
  return RecordLineLead() + std::string(event) + "\"";
}

// One more member: ,"NAME":VALUE (strJson already JSON).
inline std::string RecordMember(std::string_view field, const std::string& strJson) {
  return ",\"" + std::string(field) + "\":" + strJson;
}
