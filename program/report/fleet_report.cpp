/*
 * Runs the report from its arguments to its exit status. Options are parsed first, then the lists
 * of expected hosts are read, then every FILE and DIR is read into one ReportInput, which gathers
 * the records along with what went wrong. BuildFleetTable turns those records into a table, which
 * is written to standard output in one of three formats. Problems met on the way go to standard
 * error through Note, so they do not mix with the table. The exit status is worked out last, from
 * the table's totals and the trouble noted in ReportInput.
 */
#include "program/report/fleet_report.h"

#include "common/command_line.h"
#include "common/version.h"

#include "platform/console_out.h"
#include "platform/dir_listing.h"
#include "platform/path_access.h"
#include "program/record/run_record.h"
#include "program/report/fleet_output.h"
#include "program/report/fleet_table.h"
#include "program/report/record_files.h"

namespace {

int UsageError(const String16& strMessage) {
  WriteConsoleText(CONSOLE_STDERR, UsageErrorLine(u"torvane-report", strMessage));
  FlushConsole(CONSOLE_STDERR);
  return REPORT_EXIT_USAGE;
}

// Flushed at once, so notes about files come out as the files are read, before the table is
// written.
void Note(const String16& strMessage) {
  WriteConsoleText(CONSOLE_STDERR, u"torvane-report: " + strMessage + u"\n");
  FlushConsole(CONSOLE_STDERR);
}

// What a run of the report has read so far.
struct ReportInput {
  // Kept in the order read, because BuildFleetTable settles two records with the same host and
  // start time in favour of the later one.
  std::vector<FleetRecord> records;
  // Counts files, whether named directly or found in a folder; it goes into the totals and also
  // makes an otherwise quiet run end with status 2.
  int64_t nLeftOut = 0;
  // Kept apart from nLeftOut because such a path is not in the totals: only its note and the exit
  // status tell of it.
  bool bUnreadablePath = false;
};

void ReadOneFile(const String16& strPath, ReportInput* pInput) {
  FleetRecord record;
  String16 strWhy;
  RecordResult nResult = ReadRecordFile(strPath, &record, &strWhy);
  if (nResult == RECORD_OK) {
    pInput->records.push_back(std::move(record));
    return;
  }
  ++pInput->nLeftOut;
  // Only RECORD_NOT_A_RECORD gets the extra words; for other failures strWhy stands alone after
  // the path.
  Note(strPath + u": " + (nResult == RECORD_NOT_A_RECORD ? u"not a record: " : u"") + strWhy + u"; left out");
}

void ReadPath(const String16& strPath, ReportInput* pInput) {
  String16 strReason;
  if (!CanOpenPath(strPath.c_str(), &strReason)) {
    Note(strPath + u": " + strReason);
    pInput->bUnreadablePath = true;
    return;
  }
  uint32_t dwAttributes = GetPathAttributes(strPath.c_str());
  // A path whose attributes cannot be had is tried as a file, so if it cannot be read ReadOneFile
  // names it and counts it as left out.
  if (dwAttributes == ATTRIBUTES_INVALID || (dwAttributes & ATTRIBUTE_DIRECTORY) == 0) {
    ReadOneFile(strPath, pInput);
    return;
  }
  std::vector<String16> files;
  if (!ListRecordFiles(strPath, &files)) {
    Note(strPath + u": the folder cannot be listed");
    pInput->bUnreadablePath = true;
    return;
  }
  for (const String16& strFile : files) ReadOneFile(strFile, pInput);
}

// The hosts expected: each --expect, then each --expect-file's lines.
// False, with a line on standard error, when a list cannot be read.
bool ReadExpected(const ReportOptions& options, std::vector<ExpectedHost>* pHosts) {
  // These hosts carry an empty note, so a note for the same host in an --expect-file can still
  // fill in why it was not reached.
  for (const String16& strHost : options.expectHosts) pHosts->push_back({strHost, String16()});
  for (const String16& strFile : options.expectFiles) {
    String16 strWhy;
    // One unreadable list ends the whole run: its hosts would be missing from the table without a
    // trace, and the report would look more complete than it is.
    if (!ReadExpectFile(strFile, pHosts, &strWhy)) {
      Note(strFile + u": " + strWhy + u"; without it the hosts not reached cannot be told");
      return false;
    }
  }
  return true;
}

}  // namespace

bool ParseReportOptions(const std::vector<String16>& args, ReportOptions* pOptions, String16* pstrError) {
  // The flag says whether the option takes a value; the three marked true are the ones whose
  // branches below call reader.Value().
  static constexpr OptionSpec OPTIONS[] = {{u"--json", false},   {u"--csv", false},         {u"--all", false},
                                           {u"--expect", true}, {u"--expect-file", true}, {u"--since", true}};
  *pOptions = ReportOptions{};
  CArgReader reader(args, OPTIONS, std::size(OPTIONS));
  // Paths, --help and --version are handed to the reader to fill in; the branches below deal only
  // with the names in OPTIONS.
  while (reader.NextOwnOption({&pOptions->paths, &pOptions->bHelp, &pOptions->bVersion})) {
    const String16& strName = reader.Name();
    if (strName == u"--json") {
      pOptions->bJson = true;
    } else if (strName == u"--csv") {
      pOptions->bCsv = true;
    } else if (strName == u"--all") {
      pOptions->bAll = true;
    } else if (strName == u"--expect") {
      pOptions->expectHosts.push_back(reader.Value());
    } else if (strName == u"--expect-file") {
      pOptions->expectFiles.push_back(reader.Value());
    } else if (strName == u"--since") {
      // A run has one start time, so a second --since is an error, whereas --expect and
      // --expect-file add to their lists.
      if (pOptions->bSince) reader.Fail(u"--since given twice");
      if (!ParseIsoUtc(reader.Value(), &pOptions->since))
        reader.Fail(u"--since takes a UTC time such as 2026-12-15T09:00:00Z, not \"" + reader.Value() + u"\"");
      pOptions->bSince = true;
      pOptions->strSince = reader.Value();
    }
  }
  // Failures inside the loop are gathered in the reader and looked at here, ahead of the checks on
  // how options combine.
  if (!reader.Error().empty()) {
    *pstrError = reader.Error();
    return false;
  }
  if (pOptions->bJson && pOptions->bCsv) {
    *pstrError = u"--json and --csv cannot both be given";
    return false;
  }
  if (!pOptions->bHelp && !pOptions->bVersion && pOptions->paths.empty()) {
    *pstrError = u"no FILE or DIR given";
    return false;
  }
  return true;
}

// Written by hand: a change to OPTIONS, to the output fields or to the exit statuses in
// RunFleetReport has to be made here too.
String16 ReportUsageText() {
  return u"usage: torvane-report [--json | --csv] [--all] [--expect HOST]... [--expect-file FILE]...\n"
         u"                      [--since TIME] FILE|DIR...\n"
         u"\n"
         u"Reads the records torvane-scan writes with --report FILE (or --json) on\n"
         u"many machines: each FILE, and the files directly inside each DIR. Shows\n"
         u"one table: host, start time (UTC), files scanned, found, removed, still\n"
         u"on disk, exit status of the scan, and why a machine needs attention;\n"
         u"machines that need attention first, then the totals.\n"
         u"\n"
         u"A file that is cut short (a scan that did not finish writing its record)\n"
         u"or that is not a record gets a line on standard error naming it, and is\n"
         u"left out of the table and the totals. Of two records of one host (host\n"
         u"names compared without regard to case), the one started last counts.\n"
         u"\n"
         u"Of a run over many machines: the hosts it was to reach that have no record\n"
         u"come first, each with the words \"not reached\" and what the list said of\n"
         u"it (a host is found by its record's host name, the first part of a dotted\n"
         u"name, or a record file named HOST.json).\n"
         u"\n"
         u"  --json   one JSON object per line:\n"
         u"             {\"kind\":\"machine\",\"host\":H,\"started\":T,\"version\":V,\n"
         u"              \"scanned\":N,\"found\":N,\"removed\":N,\"on_disk\":N,\"exit\":N,\n"
         u"              \"interrupted\":B,\"attention\":TEXT,\"latest\":B,\"file\":F}\n"
         u"           and last {\"kind\":\"totals\",\"machines\":N,\"attention\":N,\n"
         u"             \"scanned\":N,\"found\":N,\"removed\":N,\"on_disk\":N,\"left_out\":N,\n"
         u"             \"not_reached\":N}; a host not reached comes first as\n"
         u"             {\"kind\":\"not_reached\",\"host\":H,\"why\":TEXT}.\n"
         u"  --csv    the same rows as CSV with a header line (no totals); a host not\n"
         u"           reached has only its name and, as attention, \"not reached\". A\n"
         u"           cell that begins with = + - @, a tab or CR begins with ' (text).\n"
         u"  --all    every record, a host's older ones after its latest (marked\n"
         u"           \"older record\"); the totals still count each host once.\n"
         u"  --expect HOST  a host the run was to reach; may be given more than once.\n"
         u"  --expect-file FILE  the hosts the run was to reach, one a line, each\n"
         u"           optionally followed by a tab or spaces and what was said of it\n"
         u"           (\"unreachable: ...\"); blank lines and lines beginning with #\n"
         u"           are passed over.\n"
         u"  --since TIME  records started before TIME (UTC, 2026-12-15T09:00:00Z)\n"
         u"           are not the run's: named on standard error, not counted.\n"
         u"  --help   show this text.\n"
         u"  --version  show the version number.\n"
         u"\n"
         u"A machine needs attention when something found is still on disk, its\n"
         u"scan was interrupted, or a path could not be scanned (exit status 2).\n"
         u"\n"
         u"Exit status:\n"
         u"  0  no machine needs attention, and every file was a whole record\n"
         u"  1  a machine needs attention, or a host expected was not reached\n"
         u"  2  usage error, an --expect-file that cannot be read, or nothing needs\n"
         u"     attention but a FILE or DIR could not be read, a file was left out,\n"
         u"     or no record was found\n";
}

int RunFleetReport(const std::vector<String16>& args) {
  ReportOptions options;
  String16 strError;
  if (!ParseReportOptions(args, &options, &strError)) return UsageError(strError);
  // With both given, --help wins.
  if (options.bHelp || options.bVersion) {
    WriteConsoleText(CONSOLE_STDOUT, options.bHelp ? ReportUsageText()
                                                   : String16(u"torvane-report " TV_VERSION_STRING "\n"));
    FlushConsole(CONSOLE_STDOUT);
    return REPORT_EXIT_CLEAN;
  }

  FleetRun run;
  // Done before any record is read, so a bad list ends the run with nothing on standard output.
  if (!ReadExpected(options, &run.expected)) return REPORT_EXIT_INCOMPLETE;
  run.bHasStart = options.bSince;
  run.started = options.since;
  ReportInput input;
  for (const String16& strPath : options.paths) ReadPath(strPath, &input);
  FleetTable table = BuildFleetTable(std::move(input.records), run, options.bAll, input.nLeftOut);
  // Setting a record aside does not by itself change the exit status; it matters only if its host
  // was expected or no row is left.
  for (const FleetRecord& record : table.earlier) {
    Note(record.strFile + u": started " + record.strStarted + u", before --since " + options.strSince +
         u"; not counted");
  }
  // Asks for rows, not for records read: if all the records started before --since, this is true
  // as well.
  bool bNoRecord = table.rows.empty();
  if (bNoRecord) Note(u"no record found");
  // Written even without rows, since the table may still list hosts not reached.
  if (options.bJson) {
    WriteConsoleBytes(CONSOLE_STDOUT, FleetJson(table));
  } else if (options.bCsv) {
    WriteConsoleBytes(CONSOLE_STDOUT, FleetCsv(table));
  } else {
    WriteConsoleText(CONSOLE_STDOUT, FleetText(table));
  }
  FlushConsole(CONSOLE_STDOUT);

  // Attention outranks incompleteness: with one machine still holding a find and one file left
  // out, the status is 1, not 2.
  if (table.totals.nAttention > 0 || table.totals.nNotReached > 0) return REPORT_EXIT_ATTENTION;
  bool bIncomplete = input.bUnreadablePath || input.nLeftOut > 0 || bNoRecord;
  return bIncomplete ? REPORT_EXIT_INCOMPLETE : REPORT_EXIT_CLEAN;
}
