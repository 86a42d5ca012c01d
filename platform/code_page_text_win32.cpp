// Win32 implementation of code_page_text.h.
#include "platform/code_page_text.h"

#include <climits>

#include "platform/win32_api.h"

std::string String16ToCodePage(std::u16string_view text) {
  // The API takes an int length and treats 0 as an error, so both cases end here with an empty
  // result.
  if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) return std::string();
  int cch = static_cast<int>(text.size());
  const wchar_t* pwsz = reinterpret_cast<const wchar_t*>(text.data());
  // Measures first; the second call then fills a string of exactly that size.
  int cb = WideCharToMultiByte(CP_ACP, 0, pwsz, cch, nullptr, 0, nullptr, nullptr);
  if (cb <= 0) return std::string();
  std::string out(static_cast<size_t>(cb), '\0');
  cb = WideCharToMultiByte(CP_ACP, 0, pwsz, cch, out.data(), cb, nullptr, nullptr);
  out.resize(cb > 0 ? static_cast<size_t>(cb) : 0);
  return out;
}
