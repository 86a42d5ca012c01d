// POSIX implementation of system_dir.h: the directory comes from the
// environment (TV_SYSTEM_DIR).
#include "platform/system_dir.h"

#include <cstdlib>
#include <string>

uint32_t GetSystemDirectory16(Char16* pszBuffer, uint32_t cchBuffer) {
  const char* pszValue = std::getenv("TV_SYSTEM_DIR");
  if (pszValue == nullptr || pszValue[0] == 0) return 0;
  String16 strDir = Utf8ToString16(pszValue);
  while (strDir.size() > 1 && strDir.back() == u'/') strDir.pop_back();
  // Keeps cchDir + 1 below from wrapping to 0, which would read as a failure.
  if (strDir.size() > UINT32_MAX - 1) return 0;
  uint32_t cchDir = static_cast<uint32_t>(strDir.size());
  // A null buffer acts as a size query. A directory of 18 characters needs a cchBuffer of 19; with
  // 18 nothing is written.
  if (pszBuffer == nullptr || cchDir + 1 > cchBuffer) return cchDir + 1;
  strDir.copy(pszBuffer, cchDir);
  pszBuffer[cchDir] = 0;
  return cchDir;
}
