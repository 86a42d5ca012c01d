#include "sign/pkcs7/root_files.h"

#include <new>

#include "platform/dir_listing.h"
#include "platform/mapped_file.h"
#include "platform/system_dir.h"
#include "sign/pkcs7/certificate.h"
#include "sign/pkcs7/der_reader.h"
#include "sign/pkcs7/object_ids.h"
#include "sign/pkcs7/pem_reader.h"
#include "sign/pkcs7/root_store.h"

namespace {

// A certificate that reads, but whose key is an elliptic-curve one.
bool HasEllipticCurveKey(const uint8_t* pb, uint64_t cb) {
  CertificateRecord record;
  const uint8_t* pbNext = nullptr;
  return ParseCertificate(pb, pb + cb, &record, &pbNext, PROFILE_MODERN) && !record.bRsaKey &&
         IsObjectIdBytes(record.pbKeyOid, record.cbKeyOid, OID_EC_PUBLIC_KEY);
}

void AddOne(const uint8_t* pb, uint64_t cb, RootFilesSummary* pSummary) {
  if (cb <= UINT32_MAX && AddRootCertificate(pb, static_cast<uint32_t>(cb))) {
    ++pSummary->nAdded;
  } else if (cb <= UINT32_MAX && HasEllipticCurveKey(pb, cb)) {
    ++pSummary->nEllipticCurve;
  } else {
    ++pSummary->nUnreadable;
  }
}

// A file that cannot be mapped: false when it cannot be opened at all
// (a folder, a missing path).
bool AddRootFile(const Char16* pszPath, RootFilesSummary* pSummary) {
  MappedFile file;
  const MapResult nResult = file.Open(pszPath, MAPSHARE_READ, ROOT_FILE_MAX_BYTES);
  if (nResult == MAPPED_OPEN_FAILED) return false;
  ++pSummary->nFiles;
  if (nResult != MAPPED_OK) {
    ++pSummary->nUnreadable;
    return true;
  }
  AddRootsFromBytes(file.Data(), file.Size(), pSummary);
  return true;
}

bool AddRootFolder(const Char16* pszPath, RootFilesSummary* pSummary) {
  String16 strFolder(pszPath);
  const Char16 chSeparator = PATH_SEPARATOR;
  if (strFolder.empty() || strFolder.back() != chSeparator) strFolder += chSeparator;
  CDirListing listing;
  if (!listing.Open((strFolder + u"*.*").c_str())) return false;
  while (listing.Next()) {
    if (listing.IsDirectory()) continue;
    AddRootFile((strFolder + listing.Name()).c_str(), pSummary);
  }
  return true;
}

}  // namespace

void AddRootsFromBytes(const uint8_t* pb, uint64_t cb, RootFilesSummary* pSummary) {
  if (pb == nullptr || cb == 0) return;
  if (LooksLikePem(pb, static_cast<size_t>(cb))) {
    const PemCertificates pem = ReadPemCertificates(pb, static_cast<size_t>(cb));
    pSummary->nUnreadable += pem.nBadBlocks;
    for (const std::vector<uint8_t>& der : pem.Certificates) AddOne(der.data(), der.size(), pSummary);
    return;
  }
  // DER: one certificate that is the whole file.
  DerElement element;
  if (cb <= UINT32_MAX && ReadElement(pb, pb + cb, &element) && element.bTag == 0x30 &&
      element.pbNext == pb + cb) {
    AddOne(pb, cb, pSummary);
  } else {
    ++pSummary->nUnreadable;
  }
}

RootFilesResult LoadRootFiles(const Char16* pszPath, RootFilesSummary* pSummary) {
  *pSummary = RootFilesSummary{};
  if (pszPath == nullptr || *pszPath == 0) return ROOT_FILES_NO_PATH;
  try {
    if (!AddRootFile(pszPath, pSummary) && !AddRootFolder(pszPath, pSummary))
      return ROOT_FILES_NO_PATH;
  } catch (const std::bad_alloc&) {
    ++pSummary->nUnreadable;
  }
  if (pSummary->nAdded != 0) return ROOT_FILES_OK;
  return pSummary->nEllipticCurve != 0 ? ROOT_FILES_NONE_USABLE : ROOT_FILES_NONE_FOUND;
}
