// torvane-report on POSIX: arguments are bytes, taken as UTF-8 with stray
// bytes kept.
#include <clocale>
#include <vector>

#include "program/report/fleet_report.h"

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "");
  std::vector<String16> args;
  for (int i = 1; i < argc; ++i) args.push_back(Utf8ToString16(argv[i]));
  return RunFleetReport(args);
}
