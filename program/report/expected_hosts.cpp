/*
 * Turns the bytes of a host list into host and note pairs, working line by line. Each line loses
 * its line end and outer blanks, is checked for bytes that cannot be text, and is then split at
 * its first blank. Results gather in a local vector and reach the caller only after the last line
 * has passed.
 */
#include "program/report/expected_hosts.h"

#include <string>
#include <string_view>

namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

String16 LineText(size_t nLine) { return u"line " + Utf8ToString16(std::to_string(nLine)); }

bool IsBlank(Char16 c) { return c == u' ' || c == u'\t'; }

// Text16 carries a byte that is not UTF-8 as a lone U+DC80..U+DCFF.
bool HasStrayByte(const String16& str) {
  for (size_t i = 0; i < str.size(); ++i) {
    // A low surrogate after a high one is half of a real character: U+1F480 is D83D DC80 and must
    // pass.
    if (str[i] >= 0xDC80 && str[i] <= 0xDCFF && (i == 0 || !IsHighSurrogate(str[i - 1]))) return true;
  }
  return false;
}

bool HasControl(const String16& str) {
  for (Char16 c : str) {
    // Tab is let through because it may separate host and note.
    if ((c < 0x20 && c != u'\t') || c == 0x7F) return true;
  }
  return false;
}

String16 Trimmed(const String16& str) {
  size_t nFirst = 0;
  size_t nEnd = str.size();
  while (nFirst < nEnd && IsBlank(str[nFirst])) ++nFirst;
  while (nEnd > nFirst && IsBlank(str[nEnd - 1])) --nEnd;
  return str.substr(nFirst, nEnd - nFirst);
}

}  // namespace

bool ReadExpectedHosts(const uint8_t* pb, size_t cb, std::vector<ExpectedHost>* pHosts, String16* pstrWhy) {
  std::string_view bytes(reinterpret_cast<const char*>(pb), cb);
  if (bytes.substr(0, UTF8_BOM.size()) == UTF8_BOM) bytes.remove_prefix(UTF8_BOM.size());
  std::vector<ExpectedHost> hosts;
  size_t nLine = 0;
  while (!bytes.empty()) {
    ++nLine;
    size_t nEnd = bytes.find('\n');
    std::string_view line = bytes.substr(0, nEnd);
    bytes.remove_prefix(nEnd == std::string_view::npos ? bytes.size() : nEnd + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    String16 strLine = Trimmed(Utf8ToString16(line));
    // Checked before comments are skipped, so a bad byte after "#" also refuses the list.
    if (HasStrayByte(strLine)) {
      *pstrWhy = LineText(nLine) + u" is not UTF-8 text";
      return false;
    }
    if (HasControl(strLine)) {
      *pstrWhy = LineText(nLine) + u" holds a control character";
      return false;
    }
    if (strLine.empty() || strLine[0] == u'#') continue;
    size_t nBlank = 0;
    while (nBlank < strLine.size() && !IsBlank(strLine[nBlank])) ++nBlank;
    // "db-02   failed" gives host "db-02" and note "failed".
    hosts.push_back({strLine.substr(0, nBlank), Trimmed(strLine.substr(nBlank))});
  }
  pHosts->insert(pHosts->end(), hosts.begin(), hosts.end());
  return true;
}
