// POSIX implementation of ansi_text.h: the "ANSI" code page is UTF-8.
#include "platform/ansi_text.h"

#include <cstring>
#include <string>

bool AnsiToUtf16(const char* psz, Char16* pszOut, size_t cchOut) {
  String16 text = Utf8ToString16(psz);
  if (text.size() + 1 > cchOut) return false;
  std::memcpy(pszOut, text.c_str(), (text.size() + 1) * sizeof(Char16));
  return true;
}

size_t Utf16ToAnsi(const Char16* pch, size_t cch, char* pbOut, size_t cbOut) {
  if (cch == 0) return 0;
  std::string bytes = String16ToUtf8(std::u16string_view(pch, cch));
  if (bytes.size() > cbOut) return 0;
  std::memcpy(pbOut, bytes.data(), bytes.size());
  return bytes.size();
}
