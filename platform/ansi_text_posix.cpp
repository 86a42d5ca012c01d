// POSIX implementation of ansi_text.h: the locale's character set. In a
// UTF-8 locale text16.h's own conversions; otherwise iconv, one character
// at a time so that a character the set lacks becomes '?' without losing
// the rest.
#include "platform/ansi_text.h"

#include <iconv.h>
#include <langinfo.h>

#include <cstring>

namespace {

class Converter {
 public:
  Converter(const char* pszTo, const char* pszFrom) : m_cd(::iconv_open(pszTo, pszFrom)) {}
  ~Converter() {
    if (Valid()) ::iconv_close(m_cd);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

  // Converts from the start of [*ppIn, *ppIn + *pcbIn), from the initial
  // state, as far as it can (up to a byte sequence it cannot take, or as
  // much as one step's room holds), and appends the result to out. When
  // all the input went, a stateful encoding is shifted back to its initial
  // state.
  void Convert(std::string& out, const char** ppIn, size_t* pcbIn) {
    char szOut[64];
    char* pIn = const_cast<char*>(*ppIn);
    char* pOut = szOut;
    size_t cbOut = sizeof szOut;
    ::iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    ::iconv(m_cd, &pIn, pcbIn, &pOut, &cbOut);
    if (*pcbIn == 0) ::iconv(m_cd, nullptr, nullptr, &pOut, &cbOut);
    out.append(szOut, static_cast<size_t>(pOut - szOut));
    *ppIn = pIn;
  }

 private:
  iconv_t m_cd;
};

bool IsUtf8Locale(const char* pszCodeset) { return std::strcmp(pszCodeset, "UTF-8") == 0; }

// One UTF-8 sequence (a whole character) in the locale's set; false when the
// set lacks it.
bool AppendCharacter(Converter& conv, std::string& out, const std::string& seq) {
  const char* pIn = seq.data();
  size_t cbIn = seq.size();
  std::string bytes;
  conv.Convert(bytes, &pIn, &cbIn);
  if (cbIn != 0) return false;
  out += bytes;
  return true;
}

// Text in the locale's set to UTF-8; a byte that starts no character of the
// set becomes '?'.
std::string AnsiToUtf8(const char* psz, const char* pszCodeset) {
  Converter conv("UTF-8", pszCodeset);
  std::string out;
  const char* pIn = psz;
  size_t cbIn = std::strlen(psz);
  while (cbIn > 0) {
    if (conv.Valid()) {
      const char* pBefore = pIn;
      conv.Convert(out, &pIn, &cbIn);
      if (pIn != pBefore) continue;
    } else if (static_cast<unsigned char>(*pIn) < 0x80) {
      out += *pIn++;
      --cbIn;
      continue;
    }
    out += '?';
    ++pIn;
    --cbIn;
  }
  return out;
}

}  // namespace

std::string String16ToAnsi(std::u16string_view text) {
  const char* pszCodeset = ::nl_langinfo(CODESET);
  if (IsUtf8Locale(pszCodeset)) return String16ToUtf8(text);

  Converter conv(pszCodeset, "UTF-8");
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    size_t n = IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]) ? 2 : 1;
    std::u16string_view ch = text.substr(i, n);
    i += n - 1;
    bool bLone = n == 1 && (IsHighSurrogate(ch[0]) || IsLowSurrogate(ch[0]));
    if (ch[0] < 0x80) {
      out += static_cast<char>(ch[0]);
    } else if (bLone || !conv.Valid() || !AppendCharacter(conv, out, String16ToUtf8(ch))) {
      out += '?';
    }
  }
  return out;
}

bool AnsiToUtf16(const char* psz, Char16* pszOut, size_t cchOut) {
  const char* pszCodeset = ::nl_langinfo(CODESET);
  String16 text = IsUtf8Locale(pszCodeset) ? Utf8ToString16(psz)
                                           : Utf8ToString16(AnsiToUtf8(psz, pszCodeset));
  if (text.size() + 1 > cchOut) return false;
  std::memcpy(pszOut, text.c_str(), (text.size() + 1) * sizeof(Char16));
  return true;
}

size_t Utf16ToAnsi(const Char16* pch, size_t cch, char* pbOut, size_t cbOut) {
  if (cch == 0) return 0;
  std::string bytes = String16ToAnsi(std::u16string_view(pch, cch));
  if (bytes.size() > cbOut) return 0;
  std::memcpy(pbOut, bytes.data(), bytes.size());
  return bytes.size();
}
