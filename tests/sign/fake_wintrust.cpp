// A stand-in "wintrust.dll" for checking how Sign.dll binds, uses and
// releases the trust provider. It counts the calls it gets and can be told
// to fail or to be slow; built once with all ten entry points and once
// (FAKE_WITHOUT_CERT_FROM_CHAIN) without WTHelperGetProvCertFromChain.
#include "tests/sign/fake_wintrust.h"

#include "platform/win32_api.h"

#include <wincrypt.h>
#include <wintrust.h>
#include <mscat.h>

#include <cstddef>
#include <cstring>
#include <cwchar>

namespace {

// Zeroed at load, so with no knob set each context request succeeds at once, embedded checks are
// accepted and no signer is offered. The functions below both obey and update this one object.
FakeWintrustState g_state = {};
// The three handles are made-up numbers that are compared and never dereferenced. They differ from
// each other, so a handle passed where another belongs shows up as a mismatch.
HCATADMIN const kAdmin = reinterpret_cast<HCATADMIN>(static_cast<intptr_t>(0x5A5A));
HANDLE const kState = reinterpret_cast<HANDLE>(static_cast<intptr_t>(0x7171));
HCATINFO const kCatalog = reinterpret_cast<HCATINFO>(static_cast<intptr_t>(0x3C3C));
const wchar_t kCatalogPath[] = L"C:\\fake\\test.cat";
// The hash from CryptCATAdminCalcHashFromFileHandle in upper-case hex, two digits a byte: byte 10
// gives 0A and byte 19 gives 13. Change the two together.
const wchar_t kMemberTag[] = L"000102030405060708090A0B0C0D0E0F10111213";
const GUID kGenericVerifyV2 = {
    0x00AAC56B, 0xCD44, 0x11D0, {0x8C, 0xC2, 0x00, 0xC0, 0x4F, 0xC2, 0x95, 0xEE}};

// Path of the latest embedded check. A catalog check compares its member path with this, so it has
// to come after the embedded check of the same file.
wchar_t g_szFileSeen[1024];

void Expect(bool bOk, const char* pszFault) {
  // Only the first mismatch is kept, since later ones may merely follow from it. The call itself
  // goes on; a fault changes no return value.
  if (bOk || g_state.bRecordFault) return;
  g_state.bRecordFault = 1;
  // Copies at most 95 characters into the 96-byte field; the zeroed last byte ends a longer text.
  std::strncpy(g_state.szFirstFault, pszFault, sizeof g_state.szFirstFault - 1);
}

// The provider's view of the signer, built from the certificate the test
// hands over.
PCCERT_CONTEXT g_pSignerCert = nullptr;
// These records are static because callers receive pointers to them, which must stay valid after
// the function returns.
CRYPT_PROVIDER_CERT g_providerCert = {};
CRYPT_PROVIDER_SGNR g_signer = {};
CRYPT_PROVIDER_DATA g_providerData = {};

}  // namespace

extern "C" {

// Hands out the address, not a copy: a knob set by the checker applies from the next call, and
// counts can be read at any moment.
__declspec(dllexport) FakeWintrustState* FakeWintrustGetState() { return &g_state; }

__declspec(dllexport) BOOL WINAPI CryptCATAdminAcquireContext(HCATADMIN* phAdmin, const GUID*,
                                                              DWORD) {
  // Interlocked because threads may arrive together. Counted before the delay and the failure, so
  // a refused request counts too: one failure followed by a success gives 2.
  InterlockedIncrement(&g_state.nAcquire);
  // The sleep holds the request open, giving a second thread time to enter if the binding does not
  // keep it out.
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
  // Only the handle given out above counts as a release; any other makes the call fail.
  if (hAdmin == kAdmin) InterlockedIncrement(&g_state.nRelease);
  return hAdmin == kAdmin;
}

__declspec(dllexport) BOOL WINAPI CryptCATAdminCalcHashFromFileHandle(HANDLE hFile, DWORD* pcbHash,
                                                                      BYTE* pbHash, DWORD dwFlags) {
  ++g_state.nCalcHash;
  Expect(hFile != nullptr && hFile != INVALID_HANDLE_VALUE, "hash: no open file");
  Expect(*pcbHash == 100 && dwFlags == 0, "hash: buffer of 100 bytes, flags 0");
  // Expect merely records, so this test is what keeps the 20 bytes below from overrunning a
  // smaller buffer.
  if (*pcbHash < 20) return FALSE;
  // The file's contents play no part: every file gets the bytes 0 to 19.
  for (BYTE i = 0; i < 20; ++i) pbHash[i] = i;
  *pcbHash = 20;
  return TRUE;
}

__declspec(dllexport) HCATINFO WINAPI CryptCATAdminEnumCatalogFromHash(HCATADMIN hAdmin, BYTE* pbHash,
                                                                      DWORD cbHash, DWORD dwFlags,
                                                                      HCATINFO* phPrev) {
  Expect(hAdmin == kAdmin, "enum: the bound context");
  Expect(cbHash == 20 && pbHash[0] == 0 && pbHash[19] == 19, "enum: the computed hash");
  Expect(dwFlags == 0 && phPrev == nullptr, "enum: first catalog, flags 0");
  // Returns before the count, so nCatalogFound holds hits only, each of which needs a matching
  // release.
  if (g_state.bNoCatalog) return nullptr;
  ++g_state.nCatalogFound;
  return kCatalog;
}

__declspec(dllexport) BOOL WINAPI CryptCATCatalogInfoFromContext(HCATINFO hCatalog,
                                                                 CATALOG_INFO* pInfo, DWORD) {
  Expect(hCatalog == kCatalog, "info: the catalog found");
  Expect(pInfo->cbStruct == sizeof(CATALOG_INFO), "info: record size");
  std::wcscpy(pInfo->wszCatalogFile, kCatalogPath);
  return TRUE;
}

__declspec(dllexport) BOOL WINAPI CryptCATAdminReleaseCatalogContext(HCATADMIN hAdmin,
                                                                     HCATINFO hCatalog, DWORD) {
  Expect(hAdmin == kAdmin && hCatalog == kCatalog, "release: the catalog found");
  ++g_state.nCatalogReleased;
  return TRUE;
}

// Leaves a state handle that only a close call takes back. Accepts every
// file, or in the catalog setting rejects embedded checks and accepts the
// expected catalog member.
__declspec(dllexport) LONG WINAPI WinVerifyTrust(HWND hwnd, GUID* pAction, LPVOID pData) {
  auto* pTrust = static_cast<WINTRUST_DATA*>(pData);
  Expect(hwnd == reinterpret_cast<HWND>(INVALID_HANDLE_VALUE), "verify: no-user window");
  Expect(std::memcmp(pAction, &kGenericVerifyV2, sizeof(GUID)) == 0, "verify: action");
  Expect(pTrust->cbStruct == sizeof(WINTRUST_DATA), "verify: WINTRUST_DATA size");
  // A close passes the size and action checks above but must skip those below, which demand an
  // empty state handle.
  if (pTrust->dwStateAction == WTD_STATEACTION_CLOSE) {
    Expect(pTrust->hWVTStateData == kState, "close: the state of the verify call");
    if (pTrust->hWVTStateData == kState) InterlockedIncrement(&g_state.nClose);
    pTrust->hWVTStateData = nullptr;
    return 0;
  }
  Expect(pTrust->dwStateAction == WTD_STATEACTION_VERIFY, "verify: state action");
  Expect(pTrust->hWVTStateData == nullptr, "verify: no state before");
  Expect(pTrust->dwUIChoice == WTD_UI_NONE && pTrust->fdwRevocationChecks == WTD_REVOKE_NONE &&
             pTrust->dwProvFlags == WTD_REVOCATION_CHECK_NONE && pTrust->dwUIContext == 0 &&
             pTrust->pPolicyCallbackData == nullptr && pTrust->pSIPClientData == nullptr &&
             pTrust->pwszURLReference == nullptr,
         "verify: no UI, no revocation");
  InterlockedIncrement(&g_state.nVerify);
  // Set before the verdict, so a rejected check leaves a state to close as well. One file on the
  // catalog route therefore makes two verify calls and needs two closes.
  pTrust->hWVTStateData = kState;
  if (pTrust->dwUnionChoice == WTD_CHOICE_FILE) {
    const WINTRUST_FILE_INFO* pFile = pTrust->pFile;
    Expect(pFile->cbStruct == sizeof(WINTRUST_FILE_INFO) && pFile->hFile == nullptr &&
               pFile->pgKnownSubject == nullptr,
           "verify: file record");
    std::wcsncpy(g_szFileSeen, pFile->pcwszFilePath, 1023);
    return g_state.bCatalogRoute ? static_cast<LONG>(TRUST_E_NOSIGNATURE) : 0;
  }
  Expect(pTrust->dwUnionChoice == WTD_CHOICE_CATALOG, "verify: union choice");
  const WINTRUST_CATALOG_INFO* pMember = pTrust->pCatalog;
  // The expected size ends right after pcCatalogContext, so a record that counts any member
  // declared later is recorded as a fault.
  Expect(pMember->cbStruct ==
             offsetof(WINTRUST_CATALOG_INFO, pcCatalogContext) + sizeof(PCCTL_CONTEXT),
         "verify: catalog member record size");
  Expect(pMember->dwCatalogVersion == 0 && pMember->hMemberFile == nullptr &&
             pMember->pbCalculatedFileHash == nullptr && pMember->cbCalculatedFileHash == 0 &&
             pMember->pcCatalogContext == nullptr,
         "verify: catalog member record fields");
  Expect(std::wcscmp(pMember->pcwszCatalogFilePath, kCatalogPath) == 0, "verify: catalog path");
  Expect(std::wcscmp(pMember->pcwszMemberTag, kMemberTag) == 0, "verify: member tag");
  Expect(std::wcscmp(pMember->pcwszMemberFilePath, g_szFileSeen) == 0, "verify: member path");
  return 0;
}

// Provider data naming the test's certificate as the first signer's own;
// none when the test gave no certificate.
__declspec(dllexport) CRYPT_PROVIDER_DATA* WINAPI WTHelperProvDataFromStateData(HANDLE hState) {
  Expect(hState == kState, "provider data: the verify call's state");
  if (g_state.pbSignerCert == nullptr) return nullptr;
  // Created on first need and then reused; once that succeeds, a different certificate in the
  // state has no effect.
  if (g_pSignerCert == nullptr) {
    g_pSignerCert = CertCreateCertificateContext(X509_ASN_ENCODING, g_state.pbSignerCert,
                                                 g_state.cbSignerCert);
  }
  g_providerCert.cbStruct = sizeof(g_providerCert);
  g_providerCert.pCert = g_pSignerCert;
  g_signer.cbStruct = sizeof(g_signer);
  // A chain of one: the signer's own certificate at index 0, with no issuers.
  g_signer.csCertChain = 1;
  g_signer.pasCertChain = &g_providerCert;
  g_providerData.cbStruct = sizeof(g_providerData);
  return &g_providerData;
}

#ifndef FAKE_WITHOUT_CERT_FROM_CHAIN
// Offers no certificate by this path; it can be had from the signer's pasCertChain. The export
// still matters: without it BindTrustProvider stops before asking for a context.
__declspec(dllexport) CRYPT_PROVIDER_CERT* WINAPI WTHelperGetProvCertFromChain(CRYPT_PROVIDER_SGNR*,
                                                                              DWORD) {
  return nullptr;
}
#endif

__declspec(dllexport) CRYPT_PROVIDER_SGNR* WINAPI WTHelperGetProvSignerFromChain(
    CRYPT_PROVIDER_DATA* pData, DWORD idxSigner, BOOL fCounterSigner, DWORD idxCounterSigner) {
  Expect(pData == &g_providerData && idxSigner == 0 && !fCounterSigner && idxCounterSigner == 0,
         "signer: first signer, not a counter-signer");
  // Filled in by WTHelperProvDataFromStateData, so that call has to come first; until then the
  // chain is empty.
  return &g_signer;
}

}  // extern "C"
