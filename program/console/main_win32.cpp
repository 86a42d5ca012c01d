// torvane-scan on Windows: a wide-character entry point, so arguments keep
// every character of their paths.
#include <vector>

#include "platform/library_search.h"
#include "platform/win32_api.h"
#include "program/console/console_scan.h"
#include "program/detect/check_file.h"

int wmain(int argc, wchar_t** argv) {
  RestrictLibrarySearch();  // before anything loads a library by name
  std::vector<String16> args;
  for (int i = 1; i < argc; ++i) args.push_back(AsChar16(argv[i]));
  return RunConsoleScanner(args, ConsoleServices{CheckFileByReads, &SystemProcessSource(), true});
}
