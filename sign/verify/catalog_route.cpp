// The catalog route for one file: open it, take its catalog digest, search
// the catalog folder.
#include <cstring>

#include "common/little_endian.h"
#include "platform/mapped_file.h"
#include "sign/result_codes.h"
#include "sign/digest/sha1.h"
#include "sign/verify/catalog_search.h"
#include "sign/verify/guarded_call.h"
#include "sign/verify/own_route.h"
#include "sign/verify/pe_image.h"

namespace {

constexpr uint8_t PE_CATALOG_PREFIX[] = {0x4D, 0x5A, 0x90, 0x00};  // "MZ", e_cblp 0x0090
constexpr uint32_t PE_NT_SIGNATURE = 0x00004550;                  // "PE\0\0"

enum CatalogDigestAnswer { CATALOG_DIGEST_OK, CATALOG_DIGEST_SKIP };

// The digest a catalog lists for this file. CATALOG_DIGEST_SKIP when the
// file is a PE image whose certificate table does not end at the end of the
// file, or begins inside the headers the digest leaves out: such a file is
// listed nowhere. Runs under a read guard: the digest objects are the
// caller's.
CatalogDigestAnswer DigestForCatalog(Sha1Digest* pSha1, Sha1Context* pContext,
                                     const uint8_t* pbView, uint32_t cbFile, uint8_t* pbDigest) {
  Sha1Digest& sha1 = *pSha1;
  Sha1Context& context = *pContext;

  PeCertificateDirectory dir;
  if (!IsPeImageForCatalog(pbView, cbFile)) {
    sha1.Input(&context, pbView, cbFile);
  } else if (!ReadCertificateDirectory(pbView, cbFile, &dir)) {
    return CATALOG_DIGEST_SKIP;  // cannot happen: the headers lie in the file
  } else {
    const uint32_t uTable = dir.dwTable;
    const uint32_t cbTable = dir.cbTable;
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
  if (pbView == nullptr || cbFile < PE_MIN_SIGNED_SIZE) return 0;
  if (std::memcmp(pbView, PE_CATALOG_PREFIX, sizeof PE_CATALOG_PREFIX) != 0) return 0;
  const uint32_t e = Load32(pbView + PE_OFFSET_LFANEW);
  if (!IsInBounds(cbFile, e, PE_HEADERS_END32)) return 0;
  if (Load32(pbView + e) != PE_NT_SIGNATURE) return 0;
  if (Load16(pbView + e + PE_OFFSET_SECTIONS) == 0) return 0;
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
  if (!CallGuarded(pbView, cbFile, &answer, DigestForCatalog, &sha1, &context, pbView, cbFile,
                   &pbDigest[0])) {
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
