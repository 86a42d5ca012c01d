// Win32 implementation of system_dir.h.
#include "platform/system_dir.h"

#include "platform/win32_api.h"

uint32_t GetSystemDirectory16(Char16* pszBuffer, uint32_t cchBuffer) {
  // The system's answer already has the promised form and passes through unchanged.
  return GetSystemDirectoryW(AsWide(pszBuffer), cchBuffer);
}
