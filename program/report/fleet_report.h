// torvane-report: one table of many machines' runs of torvane-scan.
//
//   torvane-report [--json | --csv] [--all] [--expect HOST]...
//                  [--expect-file FILE]... [--since TIME] FILE|DIR...
//
// Reads each FILE, and the files directly inside each DIR, as records
// (fleet_record.h); a file that is cut short or is not a record gets a line
// on standard error naming it and is left out. The hosts expected (each
// --expect, the lines of each --expect-file: expected_hosts.h) that have no
// record are listed first as not reached; a record started before --since
// is not counted (a line on standard error names it).
//
// Exit status (also in the --help text):
//   0  every machine is clean or cleaned, and every file was a whole record
//   1  a machine needs attention (something still on disk, a scan
//      interrupted or not all scanned), or a host expected was not reached
//   2  usage error, an --expect-file that cannot be read or is no list of
//      hosts, or nothing needs attention but a FILE or DIR could not be
//      read, a file was left out, or no record was found
#pragma once

#include <vector>

#include "platform/clock.h"
#include "platform/text16.h"

constexpr int REPORT_EXIT_CLEAN = 0;
constexpr int REPORT_EXIT_ATTENTION = 1;
constexpr int REPORT_EXIT_INCOMPLETE = 2;  // shares the usage error's number
constexpr int REPORT_EXIT_USAGE = 2;

struct ReportOptions {
  bool bJson = false;
  bool bCsv = false;
  bool bAll = false;
  bool bHelp = false;
  bool bVersion = false;
  std::vector<String16> expectHosts;  // --expect, in order
  std::vector<String16> expectFiles;  // --expect-file, in order
  bool bSince = false;
  DateTime since{};  // --since: records started earlier are not counted
  String16 strSince;  // as given
  std::vector<String16> paths;
};

// args excludes the program name. False with *pstrError set on a usage
// error.
bool ParseReportOptions(const std::vector<String16>& args, ReportOptions* pOptions, String16* pstrError);

String16 ReportUsageText();

int RunFleetReport(const std::vector<String16>& args);
