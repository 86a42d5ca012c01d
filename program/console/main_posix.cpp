// torvane-scan on POSIX: arguments are bytes, taken as UTF-8 with stray
// bytes kept; the log uses the locale's character set.
#include <clocale>
#include <vector>

#include "program/console/console_scan.h"
#include "program/detect/check_file.h"

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "");
  std::vector<String16> args;
  for (int i = 1; i < argc; ++i) args.push_back(Utf8ToString16(argv[i]));
  return RunConsoleScanner(args, ConsoleServices{CheckFileByReads, &SystemProcessSource(), false});
}
