// The modern profile over a whole file: every entry of the certificate
// table and every nested signature, each checked by the one signature check
// (signature_check.h) with the modern rules, then the catalog folder when
// the file carries no signature.
#include <new>
#include <string>
#include <vector>

#include "common/little_endian.h"
#include "platform/clock.h"
#include "platform/mapped_file.h"
#include "platform/system_dir.h"
#include "sign/digest/digest_stream.h"
#include "sign/pkcs7/der_time.h"
#include "sign/pkcs7/object_ids.h"
#include "sign/pkcs7/signed_data.h"
#include "sign/result_codes.h"
#include "sign/verify/catalog_search.h"
#include "sign/verify/certificate_table.h"
#include "sign/verify/embedded_signature.h"
#include "sign/verify/guarded_call.h"
#include "sign/verify/pe_image.h"
#include "sign/verify/signature_check.h"
#include "sign/verify/modern_verify.h"

namespace {

// Entries are depth 0 and a signature looks for nested ones only below this depth, so depth 4 is
// still checked and reported while anything inside it is not visited.
constexpr int MAX_NESTING = 4;  // nested signatures inside nested ones, at most this deep

// State shared by one pass over the table. The reports belong to the caller's FileReport, and the
// walk appends to them in the order the signatures are met.
struct Walk {
  ImageToCheck image;
  int64_t nNow = 0;
  std::vector<SignatureReport>* pReports = nullptr;
  // Set when the view faults during a signature's check and not cleared again; VerifyImage then
  // answers SIGN_FILE_VIEW_FAILED whatever was reported before.
  bool bUnreadable = false;
};

// Declared ahead because this function and CheckNested call each other.
void CheckSignatureBytes(Walk* pWalk, const uint8_t* pbStart, const uint8_t* pbEnd,
                         const std::string& strWhere, int nDepth);

// The nested signatures of a signer's unauthenticated attributes: each
// value of each 1.3.6.1.4.1.311.2.4.1 attribute is a ContentInfo of its own.
void CheckNested(Walk* pWalk, const SignedDataView& view, const std::string& strWhere,
                 int nDepth) {
  const uint8_t* pbAttrs = view.signer.pbUnauthAttrs;
  uint32_t cbAttrs = view.signer.cbUnauthAttrs;
  // Counts across all the attributes, so labels do not repeat when a signer has several
  // nested-signature attributes.
  int nNested = 0;
  while (pbAttrs != nullptr && cbAttrs != 0) {
    DerElement values;
    const uint8_t* pbNext = nullptr;
    if (FindAttribute(pbAttrs, cbAttrs, OID_NESTED_SIGNATURE, sizeof OID_NESTED_SIGNATURE, &values,
                      &pbNext) != 1) {
      return;
    }
    DerCursor cursor(values.pbContent, values.pbNext);
    DerElement value;
    // ReadAny moves the cursor past the value, so its start is noted first: the parser needs the
    // whole element with its tag and length.
    const uint8_t* pbValue = cursor.Pos();
    while (cursor.ReadAny(&value)) {
      CheckSignatureBytes(pWalk, pbValue, value.pbNext,
                          strWhere + ", nested " + std::to_string(++nNested), nDepth + 1);
      pbValue = cursor.Pos();
    }
    // Done before pbAttrs moves, so the two still describe the same end. If the attribute found
    // ends 120 bytes into a 300-byte run, 180 are left to search.
    cbAttrs -= static_cast<uint32_t>(pbNext - pbAttrs);
    pbAttrs = pbNext;
  }
}

void CheckSignatureBytes(Walk* pWalk, const uint8_t* pbStart, const uint8_t* pbEnd,
                         const std::string& strWhere, int nDepth) {
  SignatureReport report;
  report.strWhere = strWhere;
  report.nSigningTime = pWalk->nNow;
  SignedDataView view;
  // A signature that does not parse still gets a report with its reason, and the walk goes on with
  // the next one.
  if (!ParseSignedData(pbStart, pbEnd, &view, PROFILE_MODERN)) {
    report.strReason =
        "the signature does not read as Authenticode SignedData (or names a digest not supported)";
    pWalk->pReports->push_back(report);
    return;
  }
  report.strDigest = DigestName(view.nImageDigest);
  const CertificateRecord* pSigner = nullptr;
  const int nVerdict =
      CheckImageSignature(pWalk->image, view, PROFILE_MODERN, pWalk->nNow, &pSigner, &report);
  // A fault says nothing about the signature, so no report is added for it.
  if (nVerdict == VERIFY_UNREADABLE) {
    pWalk->bUnreadable = true;
    return;
  }
  report.bVerified = nVerdict == VERIFY_OK;
  // Added before the nested ones so that a primary comes ahead of them. They are checked whatever
  // its verdict, since one verified signature anywhere is enough for the file.
  pWalk->pReports->push_back(report);
  if (nDepth < MAX_NESTING) CheckNested(pWalk, view, strWhere, nDepth);
}

// Every WIN_CERTIFICATE entry of the table copy, each 8-byte aligned after
// the previous one.
void CheckEntries(Walk* pWalk, const std::vector<uint8_t>& table) {
  // 64 bits wide, so adding a 32-bit entry length cannot wrap around and pass the bounds test.
  uint64_t qwOffset = 0;
  for (int nEntry = 1; qwOffset + WIN_CERT_HEADER_SIZE <= table.size(); ++nEntry) {
    const uint8_t* pbEntry = table.data() + qwOffset;
    const CertificateEntryHeader entry = ReadCertificateEntryHeader(pbEntry);
    const uint32_t cbEntry = entry.cbLength;
    const std::string strWhere = "entry " + std::to_string(nEntry);
    if (cbEntry == 0) break;  // padding after the last entry
    // The length includes the header, so a smaller one would put the signature's end before its
    // start. The walk stops here because a bad length leaves the next entry's place unknown.
    if (cbEntry < WIN_CERT_HEADER_SIZE || qwOffset + cbEntry > table.size()) {
      SignatureReport report;
      report.strWhere = strWhere;
      report.strReason = "the entry's length runs past the certificate table";
      pWalk->pReports->push_back(report);
      return;
    }
    if (!IsSignatureEntry(entry)) {
      SignatureReport report;
      report.strWhere = strWhere;
      report.strReason = "not a PKCS#7 signature entry (revision " +
                         std::to_string(entry.wRevision) + ", type " + std::to_string(entry.wType) +
                         ")";
      pWalk->pReports->push_back(report);
    } else {
      CheckSignatureBytes(pWalk, pbEntry + WIN_CERT_HEADER_SIZE, pbEntry + cbEntry, strWhere, 0);
      if (pWalk->bUnreadable) return;
    }
    // Rounds the length up to a multiple of 8: 1501 + 7 = 1508, with the low three bits cleared
    // 1504. If this passes the table's end, the loop condition ends the walk.
    qwOffset += (uint64_t{cbEntry} + 7) & ~uint64_t{7};
  }
}

// Gives UTC Unix seconds, the scale of options.nNow, which replaces it when not 0.
int64_t ClockNow() {
  const DateTime now = GetUtcDateTime();
  return UnixSecondsOf(now.nYear, now.nMonth, now.nDay, now.nHour, now.nMinute, now.nSecond);
}

int VerifyImage(const uint8_t* pbView, uint32_t cbFile, FileReport* pReport,
                const ModernOptions& options) {
  LoadRootStoresIfEmpty();
  uint32_t dwTable = 0;
  // False means the view faulted; a successful call that found no table leaves 0 in dwTable
  // instead, and the two get different results.
  if (!CallGuarded(pbView, cbFile, &dwTable, LocateCertificateTable, pbView, cbFile)) {
    pReport->strReason = "the file could not be read (cut short while it was checked)";
    return SIGN_FILE_VIEW_FAILED;
  }
  if (dwTable == 0) {
    pReport->strReason = "no embedded signature (no certificate table that ends the file)";
    return SIGN_NO_EMBEDDED_SIGNATURE;
  }
  // The table is the last thing in the file; copy it out under the guard
  // and read the signatures from the copy.
  std::vector<uint8_t> table;
  if (!CopyFromView(pbView, cbFile, pbView + dwTable, cbFile - dwTable, &table)) {
    pReport->strReason = "the file could not be read (cut short while it was checked)";
    return SIGN_FILE_VIEW_FAILED;
  }
  Walk walk;
  // Only the table was copied. The image bytes are still read from the view, so it must stay
  // mapped, and a fault can come as late as a signature's own check.
  walk.image = ImageToCheck{pbView, cbFile, dwTable};
  walk.nNow = options.nNow != 0 ? options.nNow : ClockNow();
  walk.pReports = &pReport->signatures;
  CheckEntries(&walk, table);
  // Tested before the verdicts, so a file that faulted is not reported as verified even if an
  // earlier signature passed.
  if (walk.bUnreadable) {
    pReport->strReason = "the file could not be read (cut short while it was checked)";
    return SIGN_FILE_VIEW_FAILED;
  }
  for (const SignatureReport& signature : pReport->signatures) {
    if (signature.bVerified) {
      pReport->bVerified = true;
      return SIGN_OK;
    }
  }
  // No reports at all means the walk ended before the first entry, for example on a zero length.
  pReport->strReason = pReport->signatures.empty() ? "the certificate table holds no signature"
                                                   : "no signature verified";
  return SIGN_EMBEDDED_INVALID;
}

// The catalog search for a file without a signature: the folder pszCatRoot
// (or the system's), by the file's SHA-1 and SHA-256 catalog digests.
int SearchCatalogs(const uint8_t* pbView, uint32_t cbFile, const Char16* pszCatRoot,
                   FileReport* pReport) {
  CatalogDigests digests = {};
  int bDigests = 0;
  if (!CallGuarded(pbView, cbFile, &bDigests, ComputeCatalogDigests, pbView, cbFile, &digests)) {
    pReport->strReason = "the file could not be read (cut short while it was checked)";
    return SIGN_FILE_VIEW_FAILED;
  }
  // The digests could not be made, though the view was readable. The text is appended to the
  // reason VerifyImage left about the missing signature.
  if (!bDigests) {
    pReport->strReason += "; its certificate table does not end the file, so no catalog lists it";
    return SIGN_NOT_IN_CATALOG;
  }
  String16 pattern;
  if (pszCatRoot == nullptr) {
    Char16 szPattern[CATALOG_PATH_CHARS];
    if (GetSystemCatalogPattern(szPattern)) pattern = szPattern;
  } else {
    pattern = pszCatRoot;
    pattern += PATH_SEPARATOR;
    pattern += u"*.*";
  }
  String16 strCatalog;
  // An empty pattern means the system folder could not be determined. The longest pattern accepted
  // is CATALOG_PATH_CHARS - 1 characters, leaving room for the terminator.
  const int nResult = pattern.empty() || pattern.size() >= CATALOG_PATH_CHARS
                          ? SIGN_CATALOG_DIR_UNREADABLE
                          : SearchCatalogFolderFor(pattern.c_str(), digests,
                                                   CATALOG_PROFILE_MODERN, &strCatalog);
  if (nResult == SIGN_OK) {
    pReport->bVerified = true;
    pReport->bCatalog = true;
    pReport->strCatalog = String16ToUtf8(strCatalog);
    // Drops the "no embedded signature" text from the first step, as a verified file carries no
    // reason.
    pReport->strReason.clear();
    return SIGN_OK;
  }
  pReport->strReason += nResult == SIGN_CATALOG_DIR_UNREADABLE
                            ? "; the catalog folder cannot be listed"
                            : "; no catalog lists the file's SHA-1 or SHA-256 digest";
  return nResult == SIGN_CATALOG_DIR_UNREADABLE ? nResult : SIGN_NOT_IN_CATALOG;
}

}  // namespace

int VerifyImageModern(const uint8_t* pbView, uint32_t cbFile, FileReport* pReport,
                      const ModernOptions& options) {
  *pReport = FileReport{};
  if (pbView == nullptr) return SIGN_NO_EMBEDDED_SIGNATURE;
  try {
    return VerifyImage(pbView, cbFile, pReport, options);
  } catch (const std::bad_alloc&) {
    // Answering "invalid" rather than "no signature" keeps VerifyFileModern from going on to the
    // catalogs after a check that did not finish.
    pReport->bVerified = false;
    pReport->strReason = "out of memory";
    return SIGN_EMBEDDED_INVALID;
  }
}

int VerifyFileModern(const Char16* pszPath, const Char16* pszCatRoot, FileReport* pReport,
                     const ModernOptions& options) {
  *pReport = FileReport{};
  MappedFile file;
  // The size limit makes the cast to 32 bits below lossless.
  switch (file.Open(pszPath, MAPSHARE_ALL, UINT32_MAX)) {
    case MAPPED_OK:
      break;
    case MAPPED_OPEN_FAILED:
      pReport->strReason = "the file cannot be opened";
      return SIGN_FILE_OPEN_FAILED;
    case MAPPED_TOO_LARGE:
    case MAPPED_VIEW_FAILED:
      pReport->strReason = "the file cannot be mapped into memory";
      return SIGN_FILE_VIEW_FAILED;
    default:
      pReport->strReason = "the file cannot be mapped (an empty file?)";
      return SIGN_FILE_MAPPING_FAILED;
  }
  const uint32_t cbFile = static_cast<uint32_t>(file.Size());
  const int nResult = VerifyImageModern(file.Data(), cbFile, pReport, options);
  // Only a file without a signature goes on to the catalogs; one whose signature failed keeps that
  // answer even if a catalog lists it.
  if (nResult != SIGN_NO_EMBEDDED_SIGNATURE) return nResult;
  try {
    return SearchCatalogs(file.Data(), cbFile, pszCatRoot, pReport);
  } catch (const std::bad_alloc&) {
    pReport->strReason = "out of memory";
    return SIGN_NOT_IN_CATALOG;
  }
}
