// Win32 implementation of ansi_text.h: the conversions of CP_ACP.
#include "platform/ansi_text.h"

#include <climits>

#include "platform/win32_api.h"

bool AnsiToUtf16(const char* psz, Char16* pszOut, size_t cchOut) {
  // A room of 0 would make the API return the size it needs and write nothing, which the test for
  // a positive count would take for success.
  if (cchOut == 0 || cchOut > INT_MAX) return false;
  // Length -1 converts the terminator too, so five ASCII characters need a cchOut of 6; with less
  // room the call gives 0.
  int cch = MultiByteToWideChar(CP_ACP, 0, psz, -1, AsWide(pszOut), static_cast<int>(cchOut));
  return cch > 0;
}

size_t Utf16ToAnsi(const Char16* pch, size_t cch, char* pbOut, size_t cbOut) {
  if (cch == 0 || cch > INT_MAX || cbOut == 0 || cbOut > INT_MAX) return 0;
  int cb = WideCharToMultiByte(CP_ACP, 0, AsWide(pch), static_cast<int>(cch), pbOut,
                               static_cast<int>(cbOut), nullptr, nullptr);
  return cb > 0 ? static_cast<size_t>(cb) : 0;
}

std::string String16ToAnsi(std::u16string_view text) {
  if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) return std::string();
  int cch = static_cast<int>(text.size());
  const wchar_t* pwsz = AsWide(text.data());
  // With no buffer the call measures: cb is the byte count, without a terminator because cch is
  // explicit.
  int cb = WideCharToMultiByte(CP_ACP, 0, pwsz, cch, nullptr, 0, nullptr, nullptr);
  if (cb <= 0) return std::string();
  std::string out(static_cast<size_t>(cb), '\0');
  cb = WideCharToMultiByte(CP_ACP, 0, pwsz, cch, out.data(), cb, nullptr, nullptr);
  out.resize(cb > 0 ? static_cast<size_t>(cb) : 0);
  return out;
}
