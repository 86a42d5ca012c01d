// Win32 only: the system trust route over the bound "wintrust.dll".
#include "sign/verify/system_trust.h"

#include "platform/system_library_win32.h"
#include "sign/result_codes.h"
#include "sign/verify/trust_binding.h"
#include "sign/verify/common_name.h"

#include <cstddef>

namespace {

// The catalog member record ends after pcCatalogContext: the headers may add
// a later field (hCatAdmin) that this route does not fill.
constexpr DWORD CATALOG_MEMBER_RECORD_SIZE =
    offsetof(WINTRUST_CATALOG_INFO, pcCatalogContext) + sizeof(PCCTL_CONTEXT);

}  // namespace

// The records go to the provider with the sizes of the build's
// architecture; on 32-bit Windows these.
#if defined(__i386__)
static_assert(sizeof(WINTRUST_DATA) == 48, "WINTRUST_DATA as the provider expects it");
static_assert(sizeof(WINTRUST_FILE_INFO) == 16, "WINTRUST_FILE_INFO as the provider expects it");
static_assert(CATALOG_MEMBER_RECORD_SIZE == 36, "WINTRUST_CATALOG_INFO as the provider expects it");
#endif

namespace {

constexpr size_t SUBJECT_TEXT_CHARS = 4096;
constexpr DWORD CATALOG_HASH_BYTES = 100;

// The Authenticode policy, {00AAC56B-CD44-11D0-8CC2-00C04FC295EE}.
const GUID GUID_GENERIC_VERIFY_V2 = {
    0x00AAC56B, 0xCD44, 0x11D0, {0x8C, 0xC2, 0x00, 0xC0, 0x4F, 0xC2, 0x95, 0xEE}};

// Tells the provider there is no interactive user.
HWND NoUserWindow() { return reinterpret_cast<HWND>(INVALID_HANDLE_VALUE); }

class CFileHandle {
 public:
  explicit CFileHandle(HANDLE h) : m_h(h) {}
  ~CFileHandle() {
    if (IsValid()) CloseHandle(m_h);
  }
  CFileHandle(const CFileHandle&) = delete;
  CFileHandle& operator=(const CFileHandle&) = delete;
  bool IsValid() const { return m_h != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return m_h; }

 private:
  HANDLE m_h;
};

class CCatalogContext {
 public:
  explicit CCatalogContext(HCATINFO h) : m_h(h) {}
  ~CCatalogContext() {
    if (m_h != nullptr) {
      g_trustBinding.pfnCryptCATAdminReleaseCatalogContext(g_trustBinding.hCatAdmin, m_h, 0);
    }
  }
  CCatalogContext(const CCatalogContext&) = delete;
  CCatalogContext& operator=(const CCatalogContext&) = delete;
  HCATINFO Get() const { return m_h; }

 private:
  HCATINFO m_h;
};

// One verify call and the close call that must follow whenever it left a
// state handle.
class CTrustCall {
 public:
  CTrustCall(DWORD dwUnionChoice) {
    m_data.cbStruct = sizeof(WINTRUST_DATA);
    m_data.dwUIChoice = WTD_UI_NONE;
    m_data.fdwRevocationChecks = WTD_REVOKE_NONE;
    m_data.dwUnionChoice = dwUnionChoice;
    m_data.dwStateAction = WTD_STATEACTION_VERIFY;
    m_data.dwProvFlags = WTD_REVOCATION_CHECK_NONE;
  }
  ~CTrustCall() {
    if (m_data.hWVTStateData != nullptr) {
      m_data.dwStateAction = WTD_STATEACTION_CLOSE;
      GUID action = GUID_GENERIC_VERIFY_V2;
      g_trustBinding.pfnWinVerifyTrust(NoUserWindow(), &action, &m_data);
    }
  }
  CTrustCall(const CTrustCall&) = delete;
  CTrustCall& operator=(const CTrustCall&) = delete;

  WINTRUST_DATA& Data() { return m_data; }
  // True when the provider accepted the subject.
  bool Verify() {
    GUID action = GUID_GENERIC_VERIFY_V2;
    return g_trustBinding.pfnWinVerifyTrust(NoUserWindow(), &action, &m_data) >= 0;
  }
  HANDLE State() const { return m_data.hWVTStateData; }

 private:
  WINTRUST_DATA m_data = {};
};

// The signer's common name from an accepted verify call's state.
int ReadSignerName(HANDLE hState, Char16* pszName, uint32_t cchName) {
  CRYPT_PROVIDER_DATA* pProvData = g_trustBinding.pfnWTHelperProvDataFromStateData(hState);
  if (pProvData == nullptr) return SIGN_E_NO_SIGNER_NAME;
  CRYPT_PROVIDER_SGNR* pSigner =
      g_trustBinding.pfnWTHelperGetProvSignerFromChain(pProvData, 0, FALSE, 0);
  if (pSigner == nullptr || pSigner->csCertChain == 0 || pSigner->pasCertChain == nullptr) {
    return SIGN_E_NO_SIGNER_NAME;
  }
  PCCERT_CONTEXT pCert = pSigner->pasCertChain[0].pCert;
  if (pCert == nullptr || pCert->pCertInfo == nullptr) return SIGN_E_NO_SIGNER_NAME;

  // crypt32.dll from the system folder, as "wintrust.dll" (which has it
  // loaded already): imported, it would be searched beside the program.
  const SystemLibrary crypt32(LoadSystemLibrary(L"crypt32.dll"));
  using PFN_CERT_NAME_TO_STR = DWORD(WINAPI*)(DWORD, PCERT_NAME_BLOB, DWORD, LPWSTR, DWORD);
  auto pfnCertNameToStr = SystemProc<PFN_CERT_NAME_TO_STR>(crypt32, "CertNameToStrW");
  if (pfnCertNameToStr == nullptr) return SIGN_E_NO_SIGNER_NAME;
  wchar_t szSubject[SUBJECT_TEXT_CHARS] = {};
  pfnCertNameToStr(X509_ASN_ENCODING, &pCert->pCertInfo->Subject, CERT_X500_NAME_STR, szSubject,
                   SUBJECT_TEXT_CHARS);
  szSubject[SUBJECT_TEXT_CHARS - 1] = 0;
  return ExtractCommonName(AsChar16(szSubject), pszName, cchName);
}

// Upper-case hexadecimal text of the hash, two characters a byte.
void FormatMemberTag(const BYTE* pbHash, DWORD cbHash, wchar_t* pszTag) {
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  for (DWORD i = 0; i < cbHash; ++i) {
    pszTag[2 * i] = kDigits[pbHash[i] >> 4];
    pszTag[2 * i + 1] = kDigits[pbHash[i] & 0x0F];
  }
  pszTag[2 * cbHash] = 0;
}

int VerifyThroughCatalog(const wchar_t* pszPath, int* pbFound, Char16* pszName, uint32_t cchName) {
  BYTE rgbHash[CATALOG_HASH_BYTES];
  DWORD cbHash = CATALOG_HASH_BYTES;
  {
    CFileHandle file(CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                 nullptr));
    if (!file.IsValid()) return SIGN_E_OPEN_FILE;
    if (!g_trustBinding.pfnCryptCATAdminCalcHashFromFileHandle(file.Get(), &cbHash, rgbHash, 0) ||
        cbHash == 0 || cbHash > CATALOG_HASH_BYTES) {
      return SIGN_E_NOT_TRUSTED;
    }
  }

  // Only the first catalog that lists the hash is tried.
  CCatalogContext catalog(g_trustBinding.pfnCryptCATAdminEnumCatalogFromHash(
      g_trustBinding.hCatAdmin, rgbHash, cbHash, 0, nullptr));
  if (catalog.Get() == nullptr) return SIGN_E_NOT_TRUSTED;

  wchar_t szTag[2 * CATALOG_HASH_BYTES + 1];
  FormatMemberTag(rgbHash, cbHash, szTag);

  // An empty path left by a failed query makes the verify call fail.
  CATALOG_INFO info = {};
  info.cbStruct = sizeof(info);
  g_trustBinding.pfnCryptCATCatalogInfoFromContext(catalog.Get(), &info, 0);
  info.wszCatalogFile[MAX_PATH - 1] = 0;

  WINTRUST_CATALOG_INFO member = {};
  member.cbStruct = CATALOG_MEMBER_RECORD_SIZE;
  member.dwCatalogVersion = 0;
  member.pcwszCatalogFilePath = info.wszCatalogFile;
  member.pcwszMemberTag = szTag;
  member.pcwszMemberFilePath = pszPath;

  CTrustCall call(WTD_CHOICE_CATALOG);
  call.Data().pCatalog = &member;
  if (!call.Verify()) return SIGN_E_NOT_TRUSTED;
  *pbFound = 1;
  return ReadSignerName(call.State(), pszName, cchName);
}

}  // namespace

int VerifyWithSystemTrust(const Char16* pszPath, int* pbFound, Char16* pszName, uint32_t cchName) {
  if (!IsTrustBindingComplete(g_trustBinding)) return SIGN_E_NOT_BOUND;
  *pbFound = 0;
  const wchar_t* pszWide = AsWide(pszPath);
  {
    WINTRUST_FILE_INFO file = {};
    file.cbStruct = sizeof(file);
    file.pcwszFilePath = pszWide;
    CTrustCall call(WTD_CHOICE_FILE);
    call.Data().pFile = &file;
    if (call.Verify()) {
      *pbFound = 1;
      return ReadSignerName(call.State(), pszName, cchName);
    }
  }
  return VerifyThroughCatalog(pszWide, pbFound, pszName, cchName);
}
