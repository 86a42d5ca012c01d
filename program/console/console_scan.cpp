#include "program/console/console_scan.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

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
#include "program/console/run_record.h"
#include "program/scan/dir_walk.h"
#include "program/scan/process_sweep.h"
#include "program/scan/scan_state.h"
#include "program/scan/worm_name.h"

namespace {

struct Options {
  bool bJson = false;
  bool bSweep = false;
  bool bLog = false;
  bool bRemove = false;
  bool bHelp = false;
  bool bVersion = false;
  int nJobs = 0;  // 0: one per processor
  String16 strReport;  // --report FILE, empty when not given
  std::vector<String16> paths;
};

int UsageError(const String16& strMessage, bool bCanSweep) {
  WriteConsoleText(CONSOLE_STDERR, u"torvane-scan: " + strMessage + u"\n\n" + ConsoleUsageText(bCanSweep));
  FlushConsole(CONSOLE_STDERR);
  return SCAN_EXIT_USAGE;
}

// A whole decimal number from 1 to SCAN_JOBS_MAX, else 0.
int ParseJobs(const String16& str) {
  if (str.empty() || str.size() > 3) return 0;
  int n = 0;
  for (Char16 c : str) {
    if (c < u'0' || c > u'9') return 0;
    n = n * 10 + (c - u'0');
  }
  return n >= 1 && n <= SCAN_JOBS_MAX ? n : 0;
}

// One job per processor. Each job's files are checked by a process of its
// own (check_worker.h): threads of one process that map and unmap files
// slow one another down.
int DefaultJobs() {
  unsigned nProcessors = std::thread::hardware_concurrency();
  if (nProcessors == 0) return 1;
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
      u"             and last {\"event\":\"summary\",\"scanned\":N,\"found\":M,\n"
      u"             [\"removed\":R,] [\"interrupted\":true,] \"seconds\":S,\"host\":H,\n"
      u"             \"started\":\"YYYY-MM-DDTHH:MM:SSZ\" (UTC),\"version\":V,\"exit\":X},\n"
      u"             X being the exit status below.\n"
      u"  --sweep    first end every running process whose image file is the worm,\n"
      u"             as the removal tool does (Windows only). Such a process counts\n"
      u"             as a scanned file and is reported with its image path.\n"
      u"  --remove   move each detection into the recycle bin once it is reported\n"
      u"             (on Linux the freedesktop.org trash, from which a file manager\n"
      u"             restores it). A file that cannot be moved stays and is reported.\n"
      u"  --log      write the scan log beside this program, as the removal tool\n"
      u"             does (AntiVirusLog_<UTC date and time>.txt).\n"
      u"  --jobs N   check files in N processes at once (default: one per\n"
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
      u"(<reason>)\") and a last line \"scanned N files, found M[, removed R] in S s\n"
      u"(F files/s)\".\n"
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
  if (!bCanSweep) str += u"(--sweep is not available on this system.)\n";
  return str;
}

int RunConsoleScanner(const std::vector<String16>& args, const ConsoleServices& services) {
  Options options;
  bool bOptionsEnd = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const String16& arg = args[i];
    if (!bOptionsEnd && arg.size() > 1 && arg[0] == u'-') {
      if (arg == u"--") {
        bOptionsEnd = true;
      } else if (arg == u"--json") {
        options.bJson = true;
      } else if (arg == u"--sweep") {
        options.bSweep = true;
      } else if (arg == u"--log") {
        options.bLog = true;
      } else if (arg == u"--remove") {
        options.bRemove = true;
      } else if (arg == u"--jobs" || arg.rfind(u"--jobs=", 0) == 0) {
        String16 strValue;
        if (arg == u"--jobs") {
          if (i + 1 == args.size()) return UsageError(u"--jobs needs a number", services.bCanSweep);
          strValue = args[++i];
        } else {
          strValue = arg.substr(7);
        }
        options.nJobs = ParseJobs(strValue);
        if (options.nJobs == 0) {
          return UsageError(u"--jobs takes a number from 1 to " + Utf8ToString16(std::to_string(SCAN_JOBS_MAX)) +
                                u", not \"" + strValue + u"\"",
                            services.bCanSweep);
        }
      } else if (arg == u"--report" || arg.rfind(u"--report=", 0) == 0) {
        if (!options.strReport.empty()) return UsageError(u"--report given twice", services.bCanSweep);
        if (arg != u"--report") {
          options.strReport = arg.substr(9);
        } else if (i + 1 < args.size()) {
          options.strReport = args[++i];
        }
        if (options.strReport.empty()) return UsageError(u"--report needs a FILE", services.bCanSweep);
      } else if (arg == u"--help" || arg == u"-h") {
        options.bHelp = true;
      } else if (arg == u"--version") {
        options.bVersion = true;
      } else {
        return UsageError(u"unknown option " + arg, services.bCanSweep);
      }
      continue;
    }
    options.paths.push_back(arg);
  }
  if (options.bHelp || options.bVersion) {
    WriteConsoleText(CONSOLE_STDOUT, options.bHelp ? ConsoleUsageText(services.bCanSweep)
                                                   : String16(u"torvane-scan " TV_VERSION_STRING "\n"));
    FlushConsole(CONSOLE_STDOUT);
    return SCAN_EXIT_CLEAN;
  }
  if (options.bSweep && !services.bCanSweep) {
    return UsageError(u"--sweep is not available on this system", services.bCanSweep);
  }
  if (options.paths.empty() && !options.bSweep) {
    return UsageError(u"no PATH given", services.bCanSweep);
  }
  int nJobs = options.nJobs != 0 ? options.nJobs : DefaultJobs();
  // A record that cannot be written is known before anything is scanned.
  CReportFile report;
  String16 strReportError;
  if (!options.strReport.empty() && !report.Open(options.strReport, &strReportError)) {
    WriteConsoleText(CONSOLE_STDERR, u"torvane-scan: --report " + options.strReport + u": " + strReportError + u"\n");
    FlushConsole(CONSOLE_STDERR);
    return SCAN_EXIT_USAGE;
  }
  RunRecord record = BeginRunRecord();

  // One scan; Ctrl+C stops it as the dialog's stop button does, and the
  // summary then gives what was done up to there.
  auto started = std::chrono::steady_clock::now();
  ScanState state;
  if (options.bLog) state.hLog.Open(GetExecutableFolder(), GetUtcDateTime());
  CConsoleHost host(state, options.bJson, IsTerminal(CONSOLE_STDERR), options.bRemove);
  if (!options.strReport.empty()) host.CopyJsonLinesTo(&report);
  state.pDlg = &host;
  state.bIdle = FALSE;
  CInterruptWatch interrupt([](void* pState) { static_cast<ScanState*>(pState)->control.RequestStop(); },
                            &state);
  CScanSession session(state, host, state.control.BeginScan(), services.pfnCheckFile);
  if (interrupt.Interrupted()) state.control.RequestStop();  // before the scan had its ticket

  bool bAllScanned = true;
  if (options.bSweep) {
    CEndedProcesses processes(*services.pProcesses, host);
    host.HoldRemovals(true);
    SweepProcesses(session, processes);
    host.HoldRemovals(false);
    host.RemovePending();
  }
  std::unique_ptr<CParallelChecks> pChecks;
  if (nJobs > 1) pChecks = std::make_unique<CParallelChecks>(services.pfnCheckFile, nJobs, services.strWorkerProgram);
  for (const String16& strPath : options.paths) {
    if (session.IsStopped()) break;
    String16 strReason;
    if (!CanOpenPath(strPath.c_str(), &strReason)) {
      WriteConsoleText(CONSOLE_STDERR, u"torvane-scan: " + strPath + u": " + strReason + u"\n");
      FlushConsole(CONSOLE_STDERR);
      bAllScanned = false;
      continue;
    }
    if (!IsWalkablePath(strPath)) {
      // The walk would list nothing: said, not taken for a clean folder.
      WriteConsoleText(CONSOLE_STDERR, u"torvane-scan: " + strPath +
                                           u": the path is too long to walk (260 characters or more with the "
                                           u"search pattern)\n");
      FlushConsole(CONSOLE_STDERR);
      bAllScanned = false;
      continue;
    }
    if (pChecks) {
      ScanPath(session, strPath, *pChecks);
      // Each PATH complete, its last counters refresh (and removal) shown,
      // before the next one's messages.
      if (pChecks->Finish(session)) session.ShowOwedCounters();
    } else {
      ScanPath(session, strPath);
    }
  }
  if (pChecks && pChecks->WorkersFailed()) {
    // The answers are whole; only the speed suffered. Said, so that it is
    // not taken for the normal speed.
    WriteConsoleText(CONSOLE_STDERR, u"torvane-scan: a check worker process could not be started or failed; "
                                     u"its files were checked in this process\n");
    FlushConsole(CONSOLE_STDERR);
  }
  pChecks.reset();
  bool bInterrupted = interrupt.Interrupted();
  state.bIdle = TRUE;
  host.RemovePending();
  if (bInterrupted) {
    bAllScanned = false;
    WriteConsoleText(CONSOLE_STDERR, u"torvane-scan: interrupted\n");
    FlushConsole(CONSOLE_STDERR);
  }
  double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  int nExit = bAllScanned ? SCAN_EXIT_CLEAN : SCAN_EXIT_INCOMPLETE;
  if (host.Detections() > 0) {
    nExit = options.bRemove && host.NotRemoved() > 0 ? SCAN_EXIT_LEFT_ON_DISK : SCAN_EXIT_FOUND;
  }
  host.WriteSummary(dSeconds, bInterrupted, RunRecordFields(record, nExit));
  if (report.Failed()) {
    WriteConsoleText(CONSOLE_STDERR, u"torvane-scan: --report " + options.strReport +
                                         u": not all of the record could be written\n");
    FlushConsole(CONSOLE_STDERR);
  }
  return nExit;
}
