// Win32 implementation of machine_registry.h: the ANSI registry calls on
// HKEY_LOCAL_MACHINE.
#include "platform/machine_registry.h"

#include "platform/win32_api.h"

bool CMachineRegistryKey::Open(const char* pszPath) {
  // Closing first means a failed open leaves the key closed, not still on the key it held before.
  Close();
  HKEY hKey = nullptr;
  if (RegOpenKeyA(HKEY_LOCAL_MACHINE, pszPath, &hKey) != ERROR_SUCCESS) return false;
  m_key.hKey.Reset(hKey);
  return true;
}

void CMachineRegistryKey::Close() { m_key.hKey.Reset(); }

bool CMachineRegistryKey::EnumSubkey(uint32_t nIndex, char* pszName, uint32_t cchName) {
  if (!m_key.hKey.IsValid()) return false;
  // Running past the last subkey and a name too long for the room both come back as false, so a
  // caller's loop stops at either.
  return RegEnumKeyA(m_key.hKey.Get(), nIndex, pszName, cchName) == ERROR_SUCCESS;
}

bool CMachineRegistryKey::QueryValue(const char* pszValue, uint8_t* pbData, uint32_t* pcbData) {
  if (!m_key.hKey.IsValid()) return false;
  // The call writes the needed size here even when the room is too small; the copy leaves the
  // caller's count unchanged on failure.
  DWORD cbData = *pcbData;
  if (RegQueryValueExA(m_key.hKey.Get(), pszValue, nullptr, nullptr, pbData,
                       &cbData) != ERROR_SUCCESS)
    return false;
  *pcbData = cbData;
  return true;
}
