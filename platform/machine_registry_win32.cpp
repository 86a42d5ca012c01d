// Win32 implementation of machine_registry.h: the ANSI registry calls on
// HKEY_LOCAL_MACHINE.
#include "platform/machine_registry.h"

#include "platform/win32_api.h"

bool CMachineRegistryKey::Open(const char* pszPath) {
  Close();
  HKEY hKey = nullptr;
  if (RegOpenKeyA(HKEY_LOCAL_MACHINE, pszPath, &hKey) != ERROR_SUCCESS) return false;
  m_hKey = reinterpret_cast<intptr_t>(hKey);
  return true;
}

void CMachineRegistryKey::Close() {
  if (m_hKey != 0) RegCloseKey(reinterpret_cast<HKEY>(m_hKey));
  m_hKey = 0;
}

bool CMachineRegistryKey::EnumSubkey(uint32_t nIndex, char* pszName, uint32_t cchName) {
  if (m_hKey == 0) return false;
  return RegEnumKeyA(reinterpret_cast<HKEY>(m_hKey), nIndex, pszName, cchName) == ERROR_SUCCESS;
}

bool CMachineRegistryKey::QueryValue(const char* pszValue, uint8_t* pbData, uint32_t* pcbData) {
  if (m_hKey == 0) return false;
  DWORD cbData = *pcbData;
  if (RegQueryValueExA(reinterpret_cast<HKEY>(m_hKey), pszValue, nullptr, nullptr, pbData,
                       &cbData) != ERROR_SUCCESS)
    return false;
  *pcbData = cbData;
  return true;
}
