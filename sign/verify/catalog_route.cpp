// The catalog route for one file: open it, take its catalog digest, search
// the catalog folder.
#include "platform/mapped_file.h"
#include "platform/read_guard.h"
#include "sign/api/result_codes.h"
#include "sign/digest/sha1.h"
#include "sign/verify/catalog_search.h"
#include "sign/verify/own_route.h"
#include "sign/verify/pe_image.h"

namespace {

uint32_t ReadLe32(const uint8_t* pb) {
  return uint32_t(pb[0]) | (uint32_t(pb[1]) << 8) | (uint32_t(pb[2]) << 16) |
         (uint32_t(pb[3]) << 24);
}

uint16_t ReadLe16(const uint8_t* pb) { return uint16_t(pb[0] | (pb[1] << 8)); }

enum CatalogDigestAnswer { CATALOG_DIGEST_OK, CATALOG_DIGEST_SKIP };

// The digest a catalog lists for this file. CATALOG_DIGEST_SKIP when the
// file is a PE image whose certificate table does not end at the end of the
// file, or begins inside the headers the digest leaves out: such a file is
// listed nowhere. Runs under a read guard, so it holds nothing that needs
// releasing.
CatalogDigestAnswer DigestForCatalog(Sha1Digest* pSha1, Sha1Context* pContext,
                                     const uint8_t* pbView, uint32_t cbFile, uint8_t pbDigest[20]) {
  Sha1Digest& sha1 = *pSha1;
  Sha1Context& context = *pContext;

  if (!IsPeImageForCatalog(pbView, cbFile)) {
    sha1.Input(&context, pbView, cbFile);
  } else {
    const uint32_t e = ReadLe32(pbView + 0x3C);
    const bool bPe32Plus = ReadLe16(pbView + e + 24) == 0x20B;
    // e + 248 fits in the file, so neither sum wraps.
    const uint32_t d = e + (bPe32Plus ? 168u : 152u);
    const uint32_t uTable = ReadLe32(pbView + d);
    const uint32_t cbTable = ReadLe32(pbView + d + 4);
    if (uTable != 0 && (cbTable > cbFile || uTable != cbFile - cbTable)) return CATALOG_DIGEST_SKIP;
    // The ranges end at the table, or at the end of the file when there is
    // none. A table that starts before the end of its own directory entry
    // has no ranges (the last would run backwards).
    PeDigestRanges ranges;
    if (!GetPeDigestRanges(pbView, cbFile, uTable != 0 ? uTable : cbFile, &ranges)) {
      return CATALOG_DIGEST_SKIP;
    }
    for (int i = 0; i < 3; ++i) {
      if (ranges.cbLength[i] != 0) {
        sha1.Input(&context, pbView + ranges.dwOffset[i], ranges.cbLength[i]);
      }
    }
    if (uTable == 0 && cbFile > cbTable && cbFile % 8 != 0) {
      static constexpr uint8_t ZEROS[8] = {};
      sha1.Input(&context, ZEROS, 8 - cbFile % 8);
    }
  }
  sha1.Result(&context, pbDigest);
  return CATALOG_DIGEST_OK;
}

}  // namespace

int IsPeImageForCatalog(const uint8_t* pbView, uint32_t cbFile) {
  if (pbView == nullptr || cbFile < 320) return 0;
  if (pbView[0] != 0x4D || pbView[1] != 0x5A || pbView[2] != 0x90 || pbView[3] != 0x00) return 0;
  const uint32_t e = ReadLe32(pbView + 0x3C);
  if (e > cbFile || cbFile - e < 248) return 0;
  if (ReadLe32(pbView + e) != 0x00004550) return 0;
  if (ReadLe16(pbView + e + 6) == 0) return 0;
  return 1;
}

int ComputeCatalogDigest(const uint8_t* pbView, uint32_t cbFile, uint8_t pbDigest[20]) {
  Sha1Digest sha1;
  Sha1Context context = {};
  sha1.Reset(&context);
  return DigestForCatalog(&sha1, &context, pbView, cbFile, pbDigest) == CATALOG_DIGEST_OK ? 1 : 0;
}

int LookupImageInCatalogs(const uint8_t* pbView, uint32_t cbFile, int* pbFound) {
  *pbFound = 0;
  Sha1Digest sha1;
  Sha1Context context = {};
  sha1.Reset(&context);
  uint8_t pbDigest[20] = {};
  CatalogDigestAnswer answer = CATALOG_DIGEST_SKIP;
  // The file is shared for writing: cut short under the view, it faults
  // instead of reading, and then has no digest to look up.
  if (!GuardedRead(pbView, cbFile, [&] {
        answer = DigestForCatalog(&sha1, &context, pbView, cbFile, pbDigest);
      })) {
    return SIGN_FILE_VIEW_FAILED;
  }
  if (answer == CATALOG_DIGEST_SKIP) return SIGN_OK;
  const int nResult = SearchCatalogStore(pbDigest);
  *pbFound = nResult == SIGN_OK ? 1 : 0;
  return nResult;
}

int CheckCatalogRoute(const Char16* pszPath, int* pbFound) {
  *pbFound = 0;
  MappedFile file;
  // The size is taken in 32 bits: a larger file is refused as a view this
  // route cannot hold, never digested by its first bytes only.
  switch (file.Open(pszPath, MAPSHARE_ALL, UINT32_MAX)) {
    case MAPPED_OK:
      break;
    case MAPPED_OPEN_FAILED:
      return SIGN_FILE_OPEN_FAILED;
    case MAPPED_TOO_LARGE:
    case MAPPED_VIEW_FAILED:
      return SIGN_FILE_VIEW_FAILED;
    case MAPPED_FAILED:
      return SIGN_FILE_MAPPING_FAILED;
  }
  return LookupImageInCatalogs(file.Data(), static_cast<uint32_t>(file.Size()), pbFound);
}
