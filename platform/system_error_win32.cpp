// Win32 implementation of system_error.h: the system's message text.
#include "platform/system_error.h"

#include <string>

#include "platform/win32_api.h"

uint32_t LastSystemError() { return ::GetLastError(); }

String16 SystemErrorText(uint32_t nError) {
  wchar_t* pszText = nullptr;
  // The system allocates the text and stores its address in pszText, hence the cast of a pointer
  // to a pointer. Inserts such as %1 stay as they are, because no arguments are passed for them.
  DWORD cch = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      nError, 0, reinterpret_cast<wchar_t*>(&pszText), 0, nullptr);
  String16 strText;
  if (cch != 0 && pszText != nullptr) {
    strText.assign(AsChar16(pszText), cch);
    while (!strText.empty() && (strText.back() == u'\n' || strText.back() == u'\r' || strText.back() == u' ' ||
                                strText.back() == u'.')) {
      strText.pop_back();
    }
  }
  // The buffer came from the system's local heap, and strText holds its own copy by now.
  if (pszText != nullptr) ::LocalFree(pszText);
  // Covers both a failed lookup and a message that trims to nothing.
  if (strText.empty()) strText = Utf8ToString16("system error " + std::to_string(nError));
  return strText;
}
