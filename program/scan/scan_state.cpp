#include "program/scan/scan_state.h"

#include <string>

ScanState g_scanState;

namespace {

void AppendNumber(String16& str, int32_t n) {
  for (char c : std::to_string(n)) str += static_cast<Char16>(c);
}

}  // namespace

String16 FormatCountersText(const ScanState& state) {
  String16 str = u"扫描";
  AppendNumber(str, state.nFilesScanned.load());
  str += u"个文件.发现";
  AppendNumber(str, state.nVirusFound.load());
  str += u"个病毒.删除";
  AppendNumber(str, state.nDeleted.load());
  str += u"个病毒";
  return str;
}

String16 FormatSummaryText(int32_t nFilesScanned, int32_t nVirusFound) {
  String16 str = u"完成！共扫描文件";
  AppendNumber(str, nFilesScanned);
  str += u"个，发现病毒";
  AppendNumber(str, nVirusFound);
  str += u"个。";
  return str;
}
