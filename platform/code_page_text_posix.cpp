// POSIX implementation of code_page_text.h: the locale's character set through
// iconv, one character at a time so that a character the set lacks becomes
// '?' without losing the rest. In a UTF-8 locale the bytes of a file name
// that is not UTF-8 come back as they were.
#include "platform/code_page_text.h"

#include <iconv.h>
#include <langinfo.h>

#include <cstring>

#include "platform/text16.h"

namespace {

class Converter {
 public:
  explicit Converter(const char* pszCodeset) : m_cd(::iconv_open(pszCodeset, "UTF-8")) {}
  ~Converter() {
    if (Valid()) ::iconv_close(m_cd);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

  // Appends the character held by one UTF-8 sequence; false when the
  // character set lacks it.
  bool Append(std::string& out, const std::string& seq) {
    char szOut[16];
    char* pIn = const_cast<char*>(seq.data());
    size_t cbIn = seq.size();
    char* pOut = szOut;
    size_t cbOut = sizeof szOut;
    ::iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    if (::iconv(m_cd, &pIn, &cbIn, &pOut, &cbOut) == static_cast<size_t>(-1) || cbIn != 0) {
      return false;
    }
    // Flush a stateful encoding's shift back to its initial state.
    ::iconv(m_cd, nullptr, nullptr, &pOut, &cbOut);
    out.append(szOut, static_cast<size_t>(pOut - szOut));
    return true;
  }

 private:
  iconv_t m_cd;
};

bool IsHigh(Char16 c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(Char16 c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::string String16ToCodePage(std::u16string_view text) {
  const char* pszCodeset = ::nl_langinfo(CODESET);
  if (std::strcmp(pszCodeset, "UTF-8") == 0) return String16ToUtf8(text);

  Converter conv(pszCodeset);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    size_t n = IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1]) ? 2 : 1;
    std::u16string_view ch = text.substr(i, n);
    i += n - 1;
    bool bLone = n == 1 && (IsHigh(ch[0]) || IsLow(ch[0]));
    if (ch[0] < 0x80) {
      out += static_cast<char>(ch[0]);
    } else if (bLone || !conv.Valid() || !conv.Append(out, String16ToUtf8(ch))) {
      out += '?';
    }
  }
  return out;
}
