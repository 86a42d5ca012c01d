// torvane-scan on Windows: a wide-character entry point, so arguments keep
// every character of their paths.
#include <vector>

#include "platform/module_path.h"
#include "platform/win32_api.h"
#include "program/console/check_worker.h"
#include "program/console/console_scan.h"
#include "program/detect/check_file.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<String16> args;
  for (int i = 1; i < argc; ++i) args.push_back(AsChar16(argv[i]));
  if (args.size() == 1 && args[0] == CHECK_WORKER_ARG) return RunCheckWorker(CheckFile);
  return RunConsoleScanner(args, ConsoleServices{CheckFile, &SystemProcessSource(), true, GetExecutablePath()});
}
