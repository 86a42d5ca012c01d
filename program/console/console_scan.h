// torvane-scan: the dialog's walk and detector from a command line.
//
//   torvane-scan [--json] [--sweep] [--log] PATH...
//
// Exit status 0 when nothing was found, 1 when something was found, 2 on a
// usage error.
#pragma once

#include <vector>

#include "platform/process_source.h"
#include "program/scan/scan_session.h"

constexpr int SCAN_EXIT_CLEAN = 0;
constexpr int SCAN_EXIT_FOUND = 1;
constexpr int SCAN_EXIT_USAGE = 2;

struct ConsoleServices {
  CheckFileFn pfnCheckFile;
  ProcessSource* pProcesses;
  bool bCanSweep;  // the system has worm processes to end (Windows)
};

// args excludes the program name.
int RunConsoleScanner(const std::vector<String16>& args, const ConsoleServices& services);

// The --help text.
String16 ConsoleUsageText(bool bCanSweep);
