#include "program/scan/scan_state.h"

#include <cstdio>

ScanState g_scanState;

namespace {

// The text of a format whose conversions are all %d, filled with three
// numbers; the format is UTF-8, as the compiler stores narrow literals.
String16 FormatNumbers(const char* pszFormat, int32_t n1, int32_t n2, int32_t n3 = 0) {
  char sz[160];
  std::snprintf(sz, sizeof sz, pszFormat, static_cast<int>(n1), static_cast<int>(n2), static_cast<int>(n3));
  return Utf8ToString16(sz);
}

}  // namespace

String16 FormatCountersText(const ScanState& state) {
  return FormatNumbers("扫描%d个文件.发现%d个病毒.删除%d个病毒", state.nFilesScanned.load(),
                       state.nVirusFound.load(), state.nDeleted.load());
}

String16 FormatSummaryText(int32_t nFilesScanned, int32_t nVirusFound) {
  return FormatNumbers("完成！共扫描文件%d个，发现病毒%d个。", nFilesScanned, nVirusFound);
}
