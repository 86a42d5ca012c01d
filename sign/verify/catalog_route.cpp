// The catalog route for one file: open it, take its catalog digest, search
// the catalog folder.
#include <cstring>

#include "common/little_endian.h"
#include "platform/mapped_file.h"
#include "sign/result_codes.h"
#include "sign/digest/digest_stream.h"
#include "sign/verify/catalog_search.h"
#include "sign/verify/guarded_call.h"
#include "sign/verify/own_route.h"
#include "sign/verify/pe_image.h"

namespace {

constexpr uint8_t PE_CATALOG_PREFIX[] = {0x4D, 0x5A, 0x90, 0x00};  // "MZ", e_cblp 0x0090

enum CatalogDigestAnswer { CATALOG_DIGEST_OK, CATALOG_DIGEST_SKIP };

// Feeds the bytes a catalog digests for this file to each stream: the PE
// image ranges (padded to a multiple of 8 when there is no certificate
// table) or the whole file. CATALOG_DIGEST_SKIP when the file is a PE image
// whose certificate table does not end at the end of the file, or begins
// inside the headers the digest leaves out: such a file is listed nowhere.
// Runs under a read guard: the streams are the caller's.
CatalogDigestAnswer DigestForCatalog(CDigestStream* pStreams, uint32_t nStreams,
                                     const uint8_t* pbView, uint32_t cbFile) {
  auto feed = [&](const uint8_t* pb, uint32_t cb) {
    for (uint32_t i = 0; i < nStreams; ++i) pStreams[i].Update(pb, cb);
  };
  PeCertificateDirectory dir;
  if (!IsPeImageForCatalog(pbView, cbFile)) {
    feed(pbView, cbFile);
    return CATALOG_DIGEST_OK;
  }
  if (!ReadCertificateDirectory(pbView, cbFile, &dir)) {
    return CATALOG_DIGEST_SKIP;  // cannot happen: the headers lie in the file
  }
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
    if (ranges.cbLength[i] != 0) feed(pbView + ranges.dwOffset[i], ranges.cbLength[i]);
  }
  if (uTable == 0 && cbFile > cbTable && cbFile % 8 != 0) {
    static constexpr uint8_t ZEROS[8] = {};
    feed(ZEROS, 8 - cbFile % 8);
  }
  return CATALOG_DIGEST_OK;
}

// The SHA-1 digest under the guard, then the search of the folder named by
// pszPattern (null: the system folder).
int LookupInFolder(const uint8_t* pbView, uint32_t cbFile, const Char16* pszPattern, int* pbFound) {
  *pbFound = 0;
  CDigestStream sha1;
  sha1.Start(DIGEST_SHA1);
  CatalogDigestAnswer answer = CATALOG_DIGEST_SKIP;
  // The file is shared for writing: cut short under the view, it faults
  // instead of reading, and then has no digest to look up.
  if (!CallGuarded(pbView, cbFile, &answer, DigestForCatalog, &sha1, uint32_t{1}, pbView, cbFile)) {
    return SIGN_FILE_VIEW_FAILED;
  }
  if (answer == CATALOG_DIGEST_SKIP) return SIGN_OK;
  uint8_t pbDigest[20] = {};
  sha1.Finish(pbDigest);
  const int nResult =
      pszPattern == nullptr ? SearchCatalogStore(pbDigest) : SearchCatalogFolder(pszPattern, pbDigest);
  *pbFound = nResult == SIGN_OK ? 1 : 0;
  return nResult;
}

}  // namespace

int IsPeImageForCatalog(const uint8_t* pbView, uint32_t cbFile) {
  if (pbView == nullptr || cbFile < PE_MIN_SIGNED_SIZE) return 0;
  if (std::memcmp(pbView, PE_CATALOG_PREFIX, sizeof PE_CATALOG_PREFIX) != 0) return 0;
  const uint32_t e = Load32(pbView + PE_DOS_OFFSET_LFANEW);
  if (!IsInBounds(cbFile, e, PE_NT_HEADERS_SIZE32)) return 0;
  if (Load32(pbView + e) != PE_NT_SIGNATURE_VALUE) return 0;
  if (Load16(pbView + e + PE_NT_OFFSET_NUMBER_OF_SECTIONS) == 0) return 0;
  return 1;
}

int ComputeCatalogDigest(const uint8_t* pbView, uint32_t cbFile, uint8_t pbDigest[20]) {
  CDigestStream sha1;
  sha1.Start(DIGEST_SHA1);
  if (DigestForCatalog(&sha1, 1, pbView, cbFile) != CATALOG_DIGEST_OK) return 0;
  sha1.Finish(pbDigest);
  return 1;
}

int ComputeCatalogDigests(const uint8_t* pbView, uint32_t cbFile, CatalogDigests* pDigests) {
  CDigestStream streams[2];
  streams[0].Start(DIGEST_SHA1);
  streams[1].Start(DIGEST_SHA256);
  if (DigestForCatalog(streams, 2, pbView, cbFile) != CATALOG_DIGEST_OK) return 0;
  streams[0].Finish(pDigests->pbSha1);
  streams[1].Finish(pDigests->pbSha256);
  return 1;
}

int LookupImageInCatalogs(const uint8_t* pbView, uint32_t cbFile, int* pbFound) {
  return LookupInFolder(pbView, cbFile, nullptr, pbFound);
}

int CheckCatalogRoute(const Char16* pszPath, int* pbFound) {
  return CheckCatalogRouteIn(pszPath, nullptr, pbFound);
}

int CheckCatalogRouteIn(const Char16* pszPath, const Char16* pszPattern, int* pbFound) {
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
  return LookupInFolder(file.Data(), static_cast<uint32_t>(file.Size()), pszPattern, pbFound);
}
