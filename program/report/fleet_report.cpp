#include "program/report/fleet_report.h"

#include "common/command_line.h"
#include "common/version.h"

#include "platform/console_out.h"
#include "platform/dir_listing.h"
#include "platform/path_access.h"
#include "program/report/fleet_output.h"
#include "program/report/fleet_table.h"
#include "program/report/record_files.h"

namespace {

int UsageError(const String16& strMessage) {
  WriteConsoleText(CONSOLE_STDERR, UsageErrorLine(u"torvane-report", strMessage));
  FlushConsole(CONSOLE_STDERR);
  return REPORT_EXIT_USAGE;
}

void Note(const String16& strMessage) {
  WriteConsoleText(CONSOLE_STDERR, u"torvane-report: " + strMessage + u"\n");
  FlushConsole(CONSOLE_STDERR);
}

// What a run of the report has read so far.
struct ReportInput {
  std::vector<FleetRecord> records;
  int64_t nLeftOut = 0;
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

}  // namespace

bool ParseReportOptions(const std::vector<String16>& args, ReportOptions* pOptions, String16* pstrError) {
  static constexpr OptionSpec OPTIONS[] = {{u"--json", false}, {u"--csv", false}, {u"--all", false}};
  *pOptions = ReportOptions{};
  CArgReader reader(args, OPTIONS, std::size(OPTIONS));
  for (ArgKind nKind = reader.Next(); nKind != ARG_END; nKind = reader.Next()) {
    const String16& strName = reader.Name();
    if (nKind == ARG_ERROR) {
      *pstrError = reader.Error();
      return false;
    } else if (nKind == ARG_OPERAND) {
      pOptions->paths.push_back(reader.Value());
    } else if (strName == u"--json") {
      pOptions->bJson = true;
    } else if (strName == u"--csv") {
      pOptions->bCsv = true;
    } else if (strName == u"--all") {
      pOptions->bAll = true;
    } else if (strName == u"--help") {
      pOptions->bHelp = true;
    } else if (strName == u"--version") {
      pOptions->bVersion = true;
    }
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

String16 ReportUsageText() {
  return u"usage: torvane-report [--json | --csv] [--all] FILE|DIR...\n"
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
         u"  --json   one JSON object per line:\n"
         u"             {\"kind\":\"machine\",\"host\":H,\"started\":T,\"version\":V,\n"
         u"              \"scanned\":N,\"found\":N,\"removed\":N,\"on_disk\":N,\"exit\":N,\n"
         u"              \"interrupted\":B,\"attention\":TEXT,\"latest\":B,\"file\":F}\n"
         u"           and last {\"kind\":\"totals\",\"machines\":N,\"attention\":N,\n"
         u"             \"scanned\":N,\"found\":N,\"removed\":N,\"on_disk\":N,\"left_out\":N}.\n"
         u"  --csv    the same rows as CSV with a header line (no totals).\n"
         u"  --all    every record, a host's older ones after its latest (marked\n"
         u"           \"older record\"); the totals still count each host once.\n"
         u"  --help   show this text.\n"
         u"  --version  show the version number.\n"
         u"\n"
         u"A machine needs attention when something found is still on disk, its\n"
         u"scan was interrupted, or a path could not be scanned (exit status 2).\n"
         u"\n"
         u"Exit status:\n"
         u"  0  no machine needs attention, and every file was a whole record\n"
         u"  1  a machine needs attention\n"
         u"  2  usage error, or nothing needs attention but a FILE or DIR could not\n"
         u"     be read, a file was left out, or no record was found\n";
}

int RunFleetReport(const std::vector<String16>& args) {
  ReportOptions options;
  String16 strError;
  if (!ParseReportOptions(args, &options, &strError)) return UsageError(strError);
  if (options.bHelp || options.bVersion) {
    WriteConsoleText(CONSOLE_STDOUT, options.bHelp ? ReportUsageText()
                                                   : String16(u"torvane-report " TV_VERSION_STRING "\n"));
    FlushConsole(CONSOLE_STDOUT);
    return REPORT_EXIT_CLEAN;
  }

  ReportInput input;
  for (const String16& strPath : options.paths) ReadPath(strPath, &input);
  bool bNoRecord = input.records.empty();
  if (bNoRecord) Note(u"no record found");
  FleetTable table = BuildFleetTable(std::move(input.records), options.bAll, input.nLeftOut);
  if (options.bJson) {
    WriteConsoleBytes(CONSOLE_STDOUT, FleetJson(table));
  } else if (options.bCsv) {
    WriteConsoleBytes(CONSOLE_STDOUT, FleetCsv(table));
  } else {
    WriteConsoleText(CONSOLE_STDOUT, FleetText(table));
  }
  FlushConsole(CONSOLE_STDOUT);

  if (table.totals.nAttention > 0) return REPORT_EXIT_ATTENTION;
  bool bIncomplete = input.bUnreadablePath || input.nLeftOut > 0 || bNoRecord;
  return bIncomplete ? REPORT_EXIT_INCOMPLETE : REPORT_EXIT_CLEAN;
}
