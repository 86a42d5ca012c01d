// A stand-in "wintrust.dll" for checking how Sign.dll binds, uses and
// releases the trust provider. It counts the calls it gets and can be told
// to fail or to be slow; built once with all ten entry points and once
// (FAKE_WITHOUT_CERT_FROM_CHAIN) without WTHelperGetProvCertFromChain.
#include "tests/sign/fake_wintrust.h"

#include "platform/win32_api.h"

#include <wincrypt.h>
#include <wintrust.h>
#include <mscat.h>

namespace {

FakeWintrustState g_state = {};
HCATADMIN const kAdmin = reinterpret_cast<HCATADMIN>(static_cast<intptr_t>(0x5A5A));
HANDLE const kState = reinterpret_cast<HANDLE>(static_cast<intptr_t>(0x7171));

}  // namespace

extern "C" {

__declspec(dllexport) FakeWintrustState* FakeWintrustGetState() { return &g_state; }

__declspec(dllexport) BOOL WINAPI CryptCATAdminAcquireContext(HCATADMIN* phAdmin, const GUID*,
                                                              DWORD) {
  InterlockedIncrement(&g_state.nAcquire);
  if (g_state.dwAcquireDelayMs != 0) Sleep(g_state.dwAcquireDelayMs);
  if (g_state.nAcquireFailures > 0) {
    --g_state.nAcquireFailures;
    *phAdmin = nullptr;
    return FALSE;
  }
  *phAdmin = kAdmin;
  return TRUE;
}

__declspec(dllexport) BOOL WINAPI CryptCATAdminReleaseContext(HCATADMIN hAdmin, DWORD) {
  if (hAdmin == kAdmin) InterlockedIncrement(&g_state.nRelease);
  return hAdmin == kAdmin;
}

__declspec(dllexport) BOOL WINAPI CryptCATAdminCalcHashFromFileHandle(HANDLE, DWORD*, BYTE*, DWORD) {
  return FALSE;
}

__declspec(dllexport) HCATINFO WINAPI CryptCATAdminEnumCatalogFromHash(HCATADMIN, BYTE*, DWORD,
                                                                      DWORD, HCATINFO*) {
  return nullptr;
}

__declspec(dllexport) BOOL WINAPI CryptCATCatalogInfoFromContext(HCATINFO, CATALOG_INFO*, DWORD) {
  return FALSE;
}

__declspec(dllexport) BOOL WINAPI CryptCATAdminReleaseCatalogContext(HCATADMIN, HCATINFO, DWORD) {
  return TRUE;
}

// Accepts every file and leaves a state handle that only a close call
// takes back.
__declspec(dllexport) LONG WINAPI WinVerifyTrust(HWND, GUID*, LPVOID pData) {
  auto* pTrust = static_cast<WINTRUST_DATA*>(pData);
  if (pTrust->dwStateAction == WTD_STATEACTION_VERIFY) {
    InterlockedIncrement(&g_state.nVerify);
    pTrust->hWVTStateData = kState;
  } else if (pTrust->dwStateAction == WTD_STATEACTION_CLOSE && pTrust->hWVTStateData == kState) {
    InterlockedIncrement(&g_state.nClose);
    pTrust->hWVTStateData = nullptr;
  }
  return 0;
}

// No provider data: trusted, but no name to be had.
__declspec(dllexport) CRYPT_PROVIDER_DATA* WINAPI WTHelperProvDataFromStateData(HANDLE) {
  return nullptr;
}

#ifndef FAKE_WITHOUT_CERT_FROM_CHAIN
__declspec(dllexport) CRYPT_PROVIDER_CERT* WINAPI WTHelperGetProvCertFromChain(CRYPT_PROVIDER_SGNR*,
                                                                              DWORD) {
  return nullptr;
}
#endif

__declspec(dllexport) CRYPT_PROVIDER_SGNR* WINAPI WTHelperGetProvSignerFromChain(
    CRYPT_PROVIDER_DATA*, DWORD, BOOL, DWORD) {
  return nullptr;
}

}  // extern "C"
