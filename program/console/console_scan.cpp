#include "program/console/console_scan.h"

#include "platform/clock.h"
#include "platform/console_out.h"
#include "platform/module_path.h"
#include "program/console/console_host.h"
#include "program/scan/dir_walk.h"
#include "program/scan/process_sweep.h"
#include "program/scan/scan_state.h"
#include "program/scan/worm_name.h"

namespace {

struct Options {
  bool bJson = false;
  bool bSweep = false;
  bool bLog = false;
  bool bHelp = false;
  std::vector<String16> paths;
};

int UsageError(const String16& strMessage, bool bCanSweep) {
  WriteConsoleText(CONSOLE_STDERR, u"torvane-scan: " + strMessage + u"\n\n" + ConsoleUsageText(bCanSweep));
  FlushConsole(CONSOLE_STDERR);
  return SCAN_EXIT_USAGE;
}

}  // namespace

String16 ConsoleUsageText(bool bCanSweep) {
  const String16 strName = WORM_NAME;
  String16 str =
      u"usage: torvane-scan [--json] [--sweep] [--log] PATH...\n"
      u"\n"
      u"Walks each PATH (a folder, depth first, or a single file) and tests every\n"
      u"file for the worm " + strName + u", with the same rules as the removal\n"
      u"tool's own scan. Nothing is changed on disk.\n"
      u"\n"
      u"  --json    one JSON object per line: for each detection\n"
      u"              {\"event\":\"detection\",\"path\":\"<full path>\",\"name\":\"" + strName + u"\"}\n"
      u"            and last {\"event\":\"summary\",\"scanned\":N,\"found\":M}.\n"
      u"            Paths are UTF-8; a byte of a file name that is not UTF-8\n"
      u"            appears as the escape \\udc80 + byte (e.g. \\udcff for 0xFF).\n"
      u"  --sweep   first end every running process whose image file is the worm,\n"
      u"            as the removal tool does (Windows only). Such a process counts\n"
      u"            as a scanned file and is reported with its image path.\n"
      u"  --log     write the scan log beside this program, as the removal tool\n"
      u"            does (AntiVirusLog_<UTC date and time>.txt).\n"
      u"  --help    show this text.\n"
      u"\n"
      u"Without --json: one line \"" + strName + u": <path>\" per detection and a\n"
      u"last line \"scanned N files, found M\".\n"
      u"When standard error is a terminal, a progress line is shown there.\n"
      u"Paths that do not exist are passed over without a word, as in the tool.\n"
      u"\n"
      u"Exit status: 0 nothing found, 1 something found, 2 usage error.\n";
  if (!bCanSweep) str += u"(--sweep is not available on this system.)\n";
  return str;
}

int RunConsoleScanner(const std::vector<String16>& args, const ConsoleServices& services) {
  Options options;
  bool bOptionsEnd = false;
  for (const String16& arg : args) {
    if (!bOptionsEnd && arg.size() > 1 && arg[0] == u'-') {
      if (arg == u"--") {
        bOptionsEnd = true;
      } else if (arg == u"--json") {
        options.bJson = true;
      } else if (arg == u"--sweep") {
        options.bSweep = true;
      } else if (arg == u"--log") {
        options.bLog = true;
      } else if (arg == u"--help" || arg == u"-h") {
        options.bHelp = true;
      } else {
        return UsageError(u"unknown option " + arg, services.bCanSweep);
      }
      continue;
    }
    options.paths.push_back(arg);
  }
  if (options.bHelp) {
    WriteConsoleText(CONSOLE_STDOUT, ConsoleUsageText(services.bCanSweep));
    FlushConsole(CONSOLE_STDOUT);
    return SCAN_EXIT_CLEAN;
  }
  if (options.bSweep && !services.bCanSweep) {
    return UsageError(u"--sweep is not available on this system", services.bCanSweep);
  }
  if (options.paths.empty() && !options.bSweep) {
    return UsageError(u"no PATH given", services.bCanSweep);
  }

  // One scan on this thread; nothing stops it but the end of its paths.
  ScanState state;
  if (options.bLog) state.hLog.Open(GetExecutableFolder(), GetUtcDateTime());
  CConsoleHost host(state, options.bJson, IsTerminal(CONSOLE_STDERR));
  state.pDlg = &host;
  state.bIdle = FALSE;
  CScanSession session(state, host, state.control.BeginScan(), services.pfnCheckFile);
  if (options.bSweep) SweepProcesses(session, *services.pProcesses);
  for (const String16& strPath : options.paths) ScanPath(session, strPath);
  state.bIdle = TRUE;
  host.WriteSummary();
  return state.nVirusFound.load() > 0 ? SCAN_EXIT_FOUND : SCAN_EXIT_CLEAN;
}
