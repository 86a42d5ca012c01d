#include "sign/api/export_core.h"

#include <cstring>

#include "sign/result_codes.h"
#include "sign/api/sign.h"

namespace {

void AddStatus(uint32_t* pStatus, uint32_t dwBits) {
  if (pStatus != nullptr) *pStatus |= dwBits;
}

// Entry steps shared by both exports: status cleared, binding made.
bool EnterExport(const SignRoutes& routes, uint32_t* pStatus) {
  if (pStatus != nullptr) *pStatus = 0;
  if (routes.pfnEnsureBinding() != SIGN_OK) {
    AddStatus(pStatus, SIGN_STATUS_NO_PROVIDER);
    return false;
  }
  return true;
}

// Copies the work buffer up to its first zero byte and zero-fills the rest.
void CopyNameOut(const char* pbWork, char* pszSigner) {
  if (pszSigner == nullptr) return;
  size_t cb = 0;
  while (cb < SIGN_NAME_CAPACITY && pbWork[cb] != 0) ++cb;
  std::memcpy(pszSigner, pbWork, cb);
  std::memset(pszSigner + cb, 0, SIGN_NAME_CAPACITY - cb);
}


}  // namespace

int UppercaseAsciiName(char* pb, size_t cb) {
  if (pb == nullptr || pb[0] == 0) return 0;
  size_t i = 0;
  while (i < cb) {
    auto c = static_cast<unsigned char>(pb[i]);
    if (c >= 0x61 && c <= 0x7A) {
      pb[i] = static_cast<char>(c - 0x20);
      i += 1;
    } else if (c >= 0x81 && c <= 0xFE) {
      i += 2;  // lead byte: it and its trail byte stay as they are
    } else {
      i += 1;
    }
  }
  return 1;
}

void DeliverSignerName(const SignRoutes& routes, const Char16* pszName, char* pszSigner) {
  char rgbWork[SIGN_NAME_CAPACITY] = {};
  constexpr size_t cbText = SIGN_NAME_CAPACITY - 1;  // a zero byte always follows

  size_t cchName = 0;
  while (cchName < cbText && pszName[cchName] != 0) ++cchName;

  // Character by character, so that a name too long for the buffer is cut
  // after its last whole character, never inside a double-byte one.
  size_t cb = 0;
  for (size_t i = 0; i < cchName;) {
    size_t cchChar = 1;
    if (IsHighSurrogate(pszName[i]) && i + 1 < cchName && IsLowSurrogate(pszName[i + 1])) {
      cchChar = 2;
    }
    char rgbChar[16];
    size_t cbChar = routes.pfnUtf16ToAnsi(pszName + i, cchChar, rgbChar, sizeof rgbChar);
    if (cbChar == 0 || cb + cbChar > cbText) break;
    std::memcpy(rgbWork + cb, rgbChar, cbChar);
    cb += cbChar;
    i += cchChar;
  }

  UppercaseAsciiName(rgbWork, sizeof rgbWork);
  CopyNameOut(rgbWork, pszSigner);
}

int CheckFileSignOwn(const SignRoutes& routes, const char* pszPath, char* pszSigner,
                     uint32_t* pStatus) {
  if (!EnterExport(routes, pStatus)) return 0;

  // A path that does not fit is answered like a file that cannot be opened.
  Char16 szPath[SIGN_OWN_PATH_CHARS];
  if (pszPath == nullptr || !routes.pfnAnsiToUtf16(pszPath, szPath, SIGN_OWN_PATH_CHARS)) return 0;

  int bSigned = 0;
  Char16 szName[SIGN_NAME_CAPACITY] = {};
  int nResult = routes.pfnVerifyEmbeddedSignature(szPath, &bSigned, szName, SIGN_NAME_CAPACITY);
  if (nResult == SIGN_OK) {
    DeliverSignerName(routes, szName, pszSigner);
    return 1;
  }
  if (nResult != SIGN_NO_EMBEDDED_SIGNATURE) return 0;

  int bFound = 0;
  if (routes.pfnCheckCatalogRoute(szPath, routes.pszCatalogPattern, &bFound) != SIGN_OK) return 0;
  AddStatus(pStatus, SIGN_STATUS_CATALOG);
  if (bFound == 0) {
    AddStatus(pStatus, SIGN_STATUS_NOT_SIGNED);
    return 0;
  }
  // A catalog hit always names this one signer; the literal is upper case.
  char rgbWork[SIGN_NAME_CAPACITY] = {};
  std::memcpy(rgbWork, SIGN_CATALOG_SIGNER, sizeof SIGN_CATALOG_SIGNER);
  CopyNameOut(rgbWork, pszSigner);
  return 1;
}

int CheckFileSignCom(const SignRoutes& routes, const char* pszPath, char* pszSigner,
                     uint32_t* pStatus) {
  if (!EnterExport(routes, pStatus)) return 0;

  Char16 szPath[SIGN_COM_PATH_CHARS];
  if (pszPath == nullptr || !routes.pfnAnsiToUtf16(pszPath, szPath, SIGN_COM_PATH_CHARS)) return 0;

  int bFound = 0;
  Char16 szName[SIGN_NAME_CAPACITY] = {};
  if (routes.pfnVerifyWithSystemTrust(szPath, &bFound, szName, SIGN_NAME_CAPACITY) != SIGN_OK) {
    return 0;
  }
  DeliverSignerName(routes, szName, pszSigner);
  return 1;
}
