// Win32 half of test_registry.h: keys below HKEY_CURRENT_USER standing in
// for HKEY_LOCAL_MACHINE in this process.
#include "platform/win32_api.h"
#include "sign/pkcs7/root_store.h"
#include "sign/pkcs7/test_registry.h"

CTestRegistry::CTestRegistry() {
  ReleaseRootStore();
  static int s_nCount = 0;
  m_strBase = "Software\\TorvaneRootsTest" + std::to_string(GetCurrentProcessId()) + "_" +
              std::to_string(++s_nCount);
  // If the key cannot be made, m_hBase stays null, nothing is redirected and AddKey returns
  // without doing anything.
  HKEY hBase = nullptr;
  if (RegCreateKeyA(HKEY_CURRENT_USER, m_strBase.c_str(), &hBase) == ERROR_SUCCESS) {
    m_hBase = hBase;
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, hBase);
  }
}

CTestRegistry::~CTestRegistry() {
  // A null key ends the redirection, which has to come before the handle is closed and the tree it
  // pointed at is deleted.
  RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  if (m_hBase != nullptr) RegCloseKey(static_cast<HKEY>(m_hBase));
  RegDeleteTreeA(HKEY_CURRENT_USER, m_strBase.c_str());
  ReleaseRootStore();
}

void CTestRegistry::AddKey(const char* pszStoreKey, const std::string& name,
                           const std::vector<uint8_t>* pBlob) {
  if (m_hBase == nullptr) return;
  // The store key's trailing backslash separates it from the name. RegCreateKeyA makes the missing
  // levels in between, so one call is enough.
  std::string path = std::string(pszStoreKey) + name;
  HKEY hKey = nullptr;
  if (RegCreateKeyA(static_cast<HKEY>(m_hBase), path.c_str(), &hKey) != ERROR_SUCCESS) return;
  if (pBlob != nullptr) {
    RegSetValueExA(hKey, "Blob", 0, REG_BINARY, pBlob->data(), static_cast<DWORD>(pBlob->size()));
  }
  RegCloseKey(hKey);
}
