// The search over the system catalog folder: every .cat entry in listing
// order until one lists the digest.
#include <cstring>

#include "platform/dir_listing.h"
#include "platform/system_dir.h"
#include "sign/result_codes.h"
#include "sign/verify/catalog_search.h"

namespace {

bool IsCatalogName(const Char16* pszName, uint32_t cchName) {
  if (cchName < 5) return false;
  const Char16* pszExt = pszName + cchName - 4;
  return pszExt[0] == u'.' && (pszExt[1] == u'c' || pszExt[1] == u'C') &&
         (pszExt[2] == u'a' || pszExt[2] == u'A') && (pszExt[3] == u't' || pszExt[3] == u'T');
}

}  // namespace

bool GetSystemCatalogPattern(Char16 szPattern[CATALOG_PATH_CHARS]) {
  const uint32_t cchSystem = GetSystemDirectory16(szPattern, CATALOG_PATH_CHARS);
  // No system directory, or one too long to leave room for the folder: the
  // folder cannot be listed.
  constexpr uint32_t cchFolder = sizeof CATALOG_FOLDER_PATTERN / sizeof(Char16) - 1;
  if (cchSystem == 0 || cchSystem >= CATALOG_PATH_CHARS ||
      cchSystem + cchFolder + 1 > CATALOG_PATH_CHARS) {
    return false;
  }
  const Char16 chSeparator = PATH_SEPARATOR;
  for (uint32_t i = 0; i <= cchFolder; ++i) {
    const Char16 ch = CATALOG_FOLDER_PATTERN[i];
    szPattern[cchSystem + i] = ch == u'\\' ? chSeparator : ch;
  }
  return true;
}

int SearchCatalogStore(const uint8_t pbDigest[20]) {
  Char16 szPattern[CATALOG_PATH_CHARS];
  if (!GetSystemCatalogPattern(szPattern)) return SIGN_CATALOG_DIR_UNREADABLE;
  return SearchCatalogFolder(szPattern, pbDigest);
}

int SearchCatalogFolder(const Char16* pszPattern, const uint8_t pbDigest[20]) {
  CatalogDigests digests = {};
  std::memcpy(digests.pbSha1, pbDigest, sizeof digests.pbSha1);
  return SearchCatalogFolderFor(pszPattern, digests, CATALOG_PROFILE_CLASSIC, nullptr);
}

int SearchCatalogFolderFor(const Char16* pszPattern, const CatalogDigests& digests,
                           CatalogProfile nProfile, String16* pstrCatalog) {
  CDirListing listing;
  if (!listing.Open(pszPattern)) return SIGN_CATALOG_DIR_UNREADABLE;

  // Full paths are the pattern without its "*.*", then the entry's name.
  const size_t cchPattern = Length16(pszPattern);
  if (cchPattern < 3) return SIGN_CATALOG_DIR_UNREADABLE;
  const size_t cchFolder = cchPattern - 3;
  Char16 szPath[CATALOG_PATH_CHARS];

  while (listing.Next()) {
    if (listing.IsDirectory()) continue;  // "." and ".." among them
    const Char16* pszName = listing.Name();
    const size_t cchName = Length16(pszName);
    if (cchName > UINT32_MAX || !IsCatalogName(pszName, static_cast<uint32_t>(cchName))) continue;
    // A path that does not fit is passed over; a later catalog may fit.
    if (cchFolder + cchName + 1 > CATALOG_PATH_CHARS) continue;
    for (size_t i = 0; i < cchFolder; ++i) szPath[i] = pszPattern[i];
    for (size_t i = 0; i <= cchName; ++i) szPath[cchFolder + i] = pszName[i];
    if (CatalogListsDigests(szPath, digests, nProfile) == 1) {
      if (pstrCatalog != nullptr) *pstrCatalog = pszName;
      return SIGN_OK;
    }
  }
  return SIGN_NOT_IN_CATALOG;
}
