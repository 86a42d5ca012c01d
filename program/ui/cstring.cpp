#include "program/ui/cstring.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

void CString::Format(const wchar_t* pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  va_list argsCount;
  va_copy(argsCount, args);
  // The runtime's own formatter: %s takes wide text in a wide format.
  int nLength = _vscwprintf(pszFormat, argsCount);
  va_end(argsCount);
  if (nLength < 0) {
    va_end(args);
    m_str.clear();
    return;
  }
  std::vector<wchar_t> buffer(static_cast<size_t>(nLength) + 1);
  _vsnwprintf(buffer.data(), buffer.size(), pszFormat, args);
  va_end(args);
  m_str.assign(buffer.data(), static_cast<size_t>(nLength));
}
