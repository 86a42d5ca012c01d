/*
 * Turns a torvane-scan command line into one scan, its output and an exit status.
 * RunConsoleScanner parses the arguments, answers a help or version request itself, and otherwise
 * hands the options to RunConsoleScan. That opens the report, then builds the console host, the
 * interrupt watch and the scan session around one ScanState, through which a Ctrl+C reaches the
 * scan. The sweep, if asked for, runs before the paths are walked, and pending removals are
 * finished before the exit status is worked out, because the status depends on them.
 */
#include "program/console/console_scan.h"

#include <chrono>
#include <string>
#include <thread>

#include "common/command_line.h"
#include "common/version.h"
#include "platform/clock.h"
#include "platform/console_out.h"
#include "platform/interrupt.h"
#include "platform/module_path.h"
#include "platform/path_access.h"
#include "program/console/console_host.h"
#include "program/console/ended_processes.h"
#include "program/console/parallel_checks.h"
#include "program/console/report_file.h"
#include "program/record/run_record.h"
#include "program/scan/dir_walk.h"
#include "program/scan/process_sweep.h"
#include "program/scan/scan_state.h"
#include "program/scan/worm_name.h"

namespace {

// Returns the usage status itself, so a caller can print the message and leave in one statement.
int UsageError(const String16& strMessage) {
  WriteConsoleText(CONSOLE_STDERR, UsageErrorLine(u"torvane-scan", strMessage));
  FlushConsole(CONSOLE_STDERR);
  return SCAN_EXIT_USAGE;
}

// A whole decimal number from 1 to SCAN_JOBS_MAX, else 0.
int ParseJobs(const String16& str) {
  // Three digits at most keep n at 999 or below, so the sum cannot overflow. "064" gives 64, while
  // "100" gets through the loop and fails the range test at the end.
  if (str.empty() || str.size() > 3) return 0;
  int n = 0;
  for (Char16 c : str) {
    // A sign, a space or a decimal point makes the whole value invalid, so "+8" gives 0 rather
    // than 8.
    if (c < u'0' || c > u'9') return 0;
    n = n * 10 + (c - u'0');
  }
  return n >= 1 && n <= SCAN_JOBS_MAX ? n : 0;
}

// One checker thread per processor.
int DefaultJobs() {
  unsigned nProcessors = std::thread::hardware_concurrency();
  // The standard library returns 0 when the processor count is not known; the scan then runs on
  // the calling thread alone.
  if (nProcessors == 0) return 1;
  // Compared as unsigned before the cast, so the int result is within 1 to SCAN_JOBS_MAX: 128
  // processors give 64 jobs.
  return nProcessors > static_cast<unsigned>(SCAN_JOBS_MAX) ? SCAN_JOBS_MAX : static_cast<int>(nProcessors);
}

}  // namespace

String16 ConsoleUsageText(bool bCanSweep) {
  const String16 strName = WORM_NAME;
  String16 str =
      u"usage: torvane-scan [--json] [--sweep] [--log] [--remove] [--jobs N]\n"
      u"                    [--report FILE] PATH...\n"
      u"\n"
      u"Walks each PATH (a folder, depth first, or a single file) and tests every\n"
      u"file for the worm " + strName + u", with the same rules as the removal\n"
      u"tool's own scan. Without --remove nothing is changed on disk.\n"
      u"\n"
      u"  --json     one JSON object per line (paths are UTF-8; a byte of a file\n"
      u"             name that is not UTF-8 appears as the escape \\udc80 + byte):\n"
      u"               {\"event\":\"detection\",\"path\":P,\"name\":\"" + strName + u"\"}\n"
      u"               {\"event\":\"process_ended\",\"path\":P,\"pid\":N}\n"
      u"               {\"event\":\"removed\",\"path\":P}\n"
      u"               {\"event\":\"remove_failed\",\"path\":P,\"reason\":R}\n"
      u"               {\"event\":\"link_skipped\",\"path\":P}  (a folder already\n"
      u"               walked in this scan, reached again by a link or junction)\n"
      u"             and last {\"event\":\"summary\",\"scanned\":N,\"found\":M,\n"
      u"             [\"removed\":R,] [\"links_skipped\":L,] [\"interrupted\":true,]\n"
      u"             \"seconds\":S,\"host\":H,\"started\":\"YYYY-MM-DDTHH:MM:SSZ\" (UTC),\n"
      u"             \"version\":V,\"exit\":X}, X being the exit status below.\n"
      u"  --sweep    first end every running process whose image file is the worm,\n"
      u"             as the removal tool does (Windows only). Such a process counts\n"
      u"             as a scanned file and is reported with its image path.\n"
      u"  --remove   move each detection into the recycle bin once it is reported\n"
      u"             (on Linux the freedesktop.org trash, from which a file manager\n"
      u"             restores it). A file that cannot be moved stays and is reported.\n"
      u"  --log      write the scan log beside this program, as the removal tool\n"
      u"             does (AntiVirusLog_<UTC date and time>.txt).\n"
      u"  --jobs N   check files on N threads at once (default: one per\n"
      u"             processor); the output is the same, line for line, for\n"
      u"             every N.\n"
      u"  --report FILE  write the JSON lines to FILE as well (made anew; standard\n"
      u"             output is as without it): this machine's record for\n"
      u"             torvane-report. A FILE that cannot be written stops the run\n"
      u"             before the scan.\n"
      u"  --help     show this text.\n"
      u"  --version  show the version number.\n"
      u"\n"
      u"Without --json: one line per event (\"" + strName + u": <path>\",\n"
      u"\"ended process <pid>: <path>\", \"removed: <path>\", \"not removed: <path>\n"
      u"(<reason>)\") and a last line \"scanned N files, found M[, removed R][, skipped L\n"
      u"links to folders already scanned] in S s (F files/s)\".\n"
      u"Each folder is walked once per scan, however many links lead to it.\n"
      u"A PATH that does not exist or cannot be opened gets a line on standard\n"
      u"error with the reason; the other paths are still scanned. When standard\n"
      u"error is a terminal, a progress line is shown there. Ctrl+C stops the scan\n"
      u"and prints the summary of what was done.\n"
      u"\n"
      u"Exit status:\n"
      u"  0  nothing found, and every PATH was scanned\n"
      u"  1  something found (with --remove: and all of it removed)\n"
      u"  2  usage error, or a PATH could not be scanned (or the scan was\n"
      u"     interrupted) and nothing was found\n"
      u"  3  with --remove: something found is still on disk\n";
  // The option stays listed in the text above on each system; this last line tells where it is
  // refused.
  if (!bCanSweep) str += u"(--sweep is not available on this system.)\n";
  return str;
}

bool ParseConsoleOptions(const std::vector<String16>& args, bool bCanSweep, ConsoleOptions* pOptions,
                         String16* pstrError) {
  static constexpr OptionSpec OPTIONS[] = {{u"--json", false},  {u"--sweep", false}, {u"--log", false},
                                           {u"--remove", false}, {u"--report", true}, {u"--jobs", true}};
  *pOptions = ConsoleOptions{};
  // The reader takes from this table which options are followed by a value; an option added here
  // also needs a branch in the loop below.
  CArgReader reader(args, OPTIONS, std::size(OPTIONS));
  // Paths, help and version are stored through these pointers, so the branches below handle only
  // the scanner's own options.
  while (reader.NextOwnOption({&pOptions->paths, &pOptions->bHelp, &pOptions->bVersion})) {
    const String16& strName = reader.Name();
    if (strName == u"--json") {
      pOptions->bJson = true;
    } else if (strName == u"--sweep") {
      pOptions->bSweep = true;
    } else if (strName == u"--log") {
      pOptions->bLog = true;
    } else if (strName == u"--remove") {
      pOptions->bRemove = true;
    } else if (strName == u"--report") {
      // A name already stored means an earlier --report, which is refused instead of being
      // silently replaced.
      if (!pOptions->strReport.empty()) reader.Fail(u"--report given twice");
      pOptions->strReport = reader.Value();
    } else if (strName == u"--jobs") {
      pOptions->nJobs = ParseJobs(reader.Value());
      // In ConsoleOptions 0 stands for one job per processor, but here it is ParseJobs's error
      // value. An explicit "--jobs 0" is therefore refused and not taken as the default.
      if (pOptions->nJobs == 0)
        reader.Fail(u"--jobs takes a number from 1 to " + Utf8ToString16(std::to_string(SCAN_JOBS_MAX)) +
                    u", not \"" + reader.Value() + u"\"");
    }
  }
  // Errors noted by the reader and those raised in the loop both arrive here, ahead of the help
  // test, so "--jobs 0 --help" is still a usage error.
  if (!reader.Error().empty()) {
    *pstrError = reader.Error();
    return false;
  }
  // A request for help or the version needs no PATH, so it leaves before the checks that would
  // demand one.
  if (pOptions->bHelp || pOptions->bVersion) return true;
  if (pOptions->bSweep && !bCanSweep) {
    *pstrError = u"--sweep is not available on this system";
    return false;
  }
  // --sweep alone is a complete request: the running processes are then all there is to scan.
  if (pOptions->paths.empty() && !pOptions->bSweep) {
    *pstrError = u"no PATH given";
    return false;
  }
  return true;
}

namespace {

// Messages go to standard error, which keeps the JSON lines on standard output free of other text.
void Complain(const String16& strMessage) {
  WriteConsoleText(CONSOLE_STDERR, u"torvane-scan: " + strMessage + u"\n");
  FlushConsole(CONSOLE_STDERR);
}

// Whether the walk can list strPath; when not, says why on standard error.
bool CanWalk(const String16& strPath) {
  String16 strReason;
  if (!CanOpenPath(strPath.c_str(), &strReason)) {
    Complain(strPath + u": " + strReason);
    return false;
  }
  if (!IsWalkablePath(strPath)) {
    // The walk would list nothing: said, not taken for a clean folder.
    Complain(strPath + u": the path is too long to walk (260 characters or more with the search pattern)");
    return false;
  }
  return true;
}

// Walks each PATH in turn until the scan is stopped; false when one of them
// could not be walked.
bool ScanPaths(CScanSession& session, const std::vector<String16>& paths, CParallelChecks* pChecks) {
  bool bAllScanned = true;
  for (const String16& strPath : paths) {
    // A stop leaves bAllScanned as it is, even with paths still to come; RunConsoleScan clears it
    // itself after an interrupt.
    if (session.IsStopped()) break;
    if (!CanWalk(strPath)) {
      // One unusable PATH lowers the result but does not keep the others from being scanned.
      bAllScanned = false;
      continue;
    }
    // Without pChecks each file is checked on this thread as the walk reaches it, and nothing is
    // left pending afterwards.
    if (pChecks == nullptr) {
      ScanPath(session, strPath);
      continue;
    }
    // The walk may return with items still waiting for their answer or report, which is why Finish
    // must follow for each PATH.
    ScanPath(session, strPath, *pChecks);
    // Each PATH complete, its last counters refresh (and removal) shown,
    // before the next one's messages.
    if (pChecks->Finish(session)) session.ShowOwedCounters();
  }
  return bAllScanned;
}

// The sweep of running processes: every instance of an image is ended
// before its file is removed.
void SweepForConsole(CScanSession& session, CConsoleHost& host, ProcessSource& source) {
  CEndedProcesses processes(source, host);
  // Several processes may run from the same image. Removing the file at its first detection would
  // come while the others still run, so removals wait until the sweep is through.
  host.HoldRemovals(true);
  SweepProcesses(session, processes);
  host.HoldRemovals(false);
  // The files found by the sweep go now, before the walk can come to the same images.
  host.RemovePending();
}

// A detection outweighs a PATH that could not be scanned. With --remove, three detections of which
// one was not removed give SCAN_EXIT_LEFT_ON_DISK; a file already gone before its turn counts as
// not removed nowhere, so it leaves SCAN_EXIT_FOUND.
int ExitStatus(const CConsoleHost& host, bool bRemove, bool bAllScanned) {
  if (host.Detections() > 0) return bRemove && host.NotRemoved() > 0 ? SCAN_EXIT_LEFT_ON_DISK : SCAN_EXIT_FOUND;
  return bAllScanned ? SCAN_EXIT_CLEAN : SCAN_EXIT_INCOMPLETE;
}

}  // namespace

int RunConsoleScan(const ConsoleOptions& options, const ConsoleServices& services) {
  // A record that cannot be written is known before anything is scanned.
  CReportFile report;
  String16 strReportError;
  if (!options.strReport.empty() && !report.Open(options.strReport, &strReportError)) {
    Complain(u"--report " + options.strReport + u": " + strReportError);
    return SCAN_EXIT_USAGE;
  }
  RunRecord record = BeginRunRecord();

  // One scan; Ctrl+C stops it as the dialog's stop button does, and the
  // summary then gives what was done up to there.
  auto started = std::chrono::steady_clock::now();
  ScanState state;
  if (options.bLog) state.hLog.Open(GetExecutableFolder(), GetUtcDateTime());
  CConsoleHost host(state, options.bJson, IsTerminal(CONSOLE_STDERR), options.bRemove);
  // Connected before the sweep and the walk, so that the report receives their events from the
  // first one on.
  if (!options.strReport.empty()) host.CopyJsonLinesTo(&report);
  // The host takes the dialog's place in the shared state for this scan.
  state.pDlg = &host;
  state.bIdle = FALSE;
  // Declared after state and so destroyed before it: the watch does not outlive the object its
  // callback points to.
  CInterruptWatch interrupt([](void* pState) { static_cast<ScanState*>(pState)->control.RequestStop(); },
                            &state);
  CScanSession session(state, host, state.control.BeginScan(), services.pfnCheckFile);
  // A Ctrl+C between the start of the watch and BeginScan came too early for this scan, so the
  // request is made again.
  if (interrupt.Interrupted()) state.control.RequestStop();  // before the scan had its ticket

  if (options.bSweep) SweepForConsole(session, host, *services.pProcesses);
  int nJobs = options.nJobs != 0 ? options.nJobs : DefaultJobs();
  bool bAllScanned;
  if (nJobs > 1) {
    // nJobs includes the calling thread: 4 jobs mean 3 checker threads. The block's end joins
    // them, before the summary is written.
    CParallelChecks checks(services.pfnCheckFile, nJobs);
    bAllScanned = ScanPaths(session, options.paths, &checks);
  } else {
    bAllScanned = ScanPaths(session, options.paths, nullptr);
  }

  // Read once, so that the exit status and the summary agree about the interrupt.
  bool bInterrupted = interrupt.Interrupted();
  state.bIdle = TRUE;
  // Takes care of detections still queued when the walk ended, also after an interrupt, and must
  // come before ExitStatus reads the counts.
  host.RemovePending();
  if (bInterrupted) {
    // ScanPaths may have returned true for a scan cut short; clearing this gives
    // SCAN_EXIT_INCOMPLETE when nothing was found.
    bAllScanned = false;
    Complain(u"interrupted");
  }
  // A steady clock is used for the duration, so a change of the system time during the scan does
  // not distort it.
  double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  int nExit = ExitStatus(host, options.bRemove, bAllScanned);
  host.WriteSummary(dSeconds, bInterrupted, RunRecordFields(record, nExit));
  // Asked only after the summary, the last line to be written. A failure here is reported but
  // leaves the exit status alone, since the summary has already stated it.
  if (report.Failed()) Complain(u"--report " + options.strReport + u": not all of the record could be written");
  return nExit;
}

int RunConsoleScanner(const std::vector<String16>& args, const ConsoleServices& services) {
  ConsoleOptions options;
  String16 strError;
  if (!ParseConsoleOptions(args, services.bCanSweep, &options, &strError)) {
    return UsageError(strError);
  }
  // When both are given, help is shown and the version is not; either way the status is
  // SCAN_EXIT_CLEAN and no scan starts.
  if (options.bHelp || options.bVersion) {
    WriteConsoleText(CONSOLE_STDOUT, options.bHelp ? ConsoleUsageText(services.bCanSweep)
                                                   : String16(u"torvane-scan " TV_VERSION_STRING "\n"));
    FlushConsole(CONSOLE_STDOUT);
    return SCAN_EXIT_CLEAN;
  }
  return RunConsoleScan(options, services);
}
