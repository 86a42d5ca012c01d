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
#include "program/scan/scan_session.h"

constexpr int SCAN_EXIT_CLEAN = 0;
constexpr int SCAN_EXIT_FOUND = 1;
constexpr int SCAN_EXIT_USAGE = 2;
constexpr int SCAN_EXIT_INCOMPLETE = 2;  // shares the usage error's number
constexpr int SCAN_EXIT_LEFT_ON_DISK = 3;

// Most threads --jobs may ask for.
constexpr int SCAN_JOBS_MAX = 64;

struct ConsoleServices {
  CheckFileFn pfnCheckFile;
  ProcessSource* pProcesses;
  bool bCanSweep;  // the system has worm processes to end (Windows)
  // The program run as a check worker by --jobs (check_worker.h): this
  // one; empty to check on threads of this process.
  String16 strWorkerProgram;
};

// args excludes the program name.
int RunConsoleScanner(const std::vector<String16>& args, const ConsoleServices& services);

// The --help text.
String16 ConsoleUsageText(bool bCanSweep);
