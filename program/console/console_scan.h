// torvane-scan: the dialog's sweep, walk and detector from a command line,
// with removal, for unattended cleaning.
//
//   torvane-scan [--json] [--sweep] [--log] [--remove] [--jobs N] [--report FILE] PATH...
//
// Exit status (also in the --help text):
//   0  nothing found, and every PATH was scanned
//   1  something found (with --remove: and all of it removed)
//   2  usage error, or a PATH could not be scanned (or the scan was
//      interrupted) and nothing was found
//   3  with --remove: something found is still on disk
#pragma once

#include <vector>

#include "platform/process_source.h"
#include "program/record/record_format.h"  // SCAN_EXIT_*
#include "program/scan/scan_session.h"

// Most checker threads --jobs may ask for.
constexpr int SCAN_JOBS_MAX = 64;

struct ConsoleServices {
  CheckFileFn pfnCheckFile;
  ProcessSource* pProcesses;
  bool bCanSweep;  // the system has worm processes to end (Windows)
};

// What the command line asks for. A new option is a field here, a branch
// of ParseConsoleOptions and a line of the usage text.
struct ConsoleOptions {
  bool bJson = false;
  bool bSweep = false;
  bool bLog = false;
  bool bRemove = false;
  bool bHelp = false;
  bool bVersion = false;
  int nJobs = 0;       // 0: one per processor
  String16 strReport;  // --report FILE, empty when not given
  std::vector<String16> paths;
};

// args excludes the program name. False with *pstrError set on a usage
// error.
bool ParseConsoleOptions(const std::vector<String16>& args, bool bCanSweep, ConsoleOptions* pOptions,
                         String16* pstrError);

// The scan the options ask for (they are valid and do not ask for help):
// its exit status.
int RunConsoleScan(const ConsoleOptions& options, const ConsoleServices& services);

// args excludes the program name: parses them, then shows the help or runs
// the scan.
int RunConsoleScanner(const std::vector<String16>& args, const ConsoleServices& services);

// The --help text.
String16 ConsoleUsageText(bool bCanSweep);
