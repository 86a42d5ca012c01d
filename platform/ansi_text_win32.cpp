// Win32 implementation of ansi_text.h.
#include "platform/ansi_text.h"

#include <climits>

#include "platform/win32_api.h"

bool AnsiToUtf16(const char* psz, Char16* pszOut, size_t cchOut) {
  if (cchOut == 0 || cchOut > INT_MAX) return false;
  int cch = MultiByteToWideChar(CP_ACP, 0, psz, -1, AsWide(pszOut), static_cast<int>(cchOut));
  return cch > 0;
}

size_t Utf16ToAnsi(const Char16* pch, size_t cch, char* pbOut, size_t cbOut) {
  if (cch == 0 || cch > INT_MAX || cbOut == 0 || cbOut > INT_MAX) return 0;
  int cb = WideCharToMultiByte(CP_ACP, 0, AsWide(pch), static_cast<int>(cch), pbOut,
                               static_cast<int>(cbOut), nullptr, nullptr);
  return cb > 0 ? static_cast<size_t>(cb) : 0;
}
