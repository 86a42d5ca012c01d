// One catalog file against one digest: the fixed DER path from the outer
// ContentInfo down to each member's digest.
#include <cstring>

#include "platform/mapped_file.h"
#include "sign/pkcs7/der_reader.h"
#include "sign/pkcs7/object_ids.h"
#include "sign/verify/catalog_search.h"
#include "sign/verify/guarded_call.h"

namespace {

// The outer content type must stand with a one-byte length, exactly these
// two header bytes before the identifier.
constexpr uint8_t SIGNED_DATA_HEADER[] = {DER_TAG_OID, sizeof OID_SIGNED_DATA};

// Moves the cursor from the start of the file to the first trusted subject;
// *ppbSubjectsEnd gets the end of the trusted subjects.
bool EnterTrustedSubjects(DerCursor* pCursor, const uint8_t** ppbSubjectsEnd) {
  DerElement element;
  // The ContentInfo must span the whole file exactly.
  if (!ReadElement(pCursor->Pos(), pCursor->End(), &element) || element.bTag != DER_TAG_SEQUENCE ||
      element.pbNext != pCursor->End()) {
    return false;
  }
  if (!pCursor->Enter(DER_TAG_SEQUENCE)) return false;
  if (!pCursor->ExpectBytes(SIGNED_DATA_HEADER, sizeof SIGNED_DATA_HEADER) ||
      !pCursor->ExpectBytes(OID_SIGNED_DATA, sizeof OID_SIGNED_DATA)) {
    return false;
  }
  if (!pCursor->Enter(DER_TAG_CONTEXT_0)) return false;
  // SignedData: version, digest algorithms, then the content it signs.
  if (!pCursor->Enter(DER_TAG_SEQUENCE) || !pCursor->Skip(DER_TAG_INTEGER) || !pCursor->Skip(DER_TAG_SET) ||
      !pCursor->Enter(DER_TAG_SEQUENCE)) {
    return false;
  }
  if (!pCursor->Skip(DER_TAG_OID, &element) || !IsObjectId(element, OID_TRUST_LIST)) return false;
  if (!pCursor->Enter(DER_TAG_CONTEXT_0)) return false;
  // The trust list: usage, identifier, this-update time, subject algorithm,
  // and nothing optional between them.
  if (!pCursor->Enter(DER_TAG_SEQUENCE) || !pCursor->Skip(DER_TAG_SEQUENCE) ||
      !pCursor->Skip(DER_TAG_OCTET_STRING) || !pCursor->Skip(DER_TAG_UTC_TIME) ||
      !pCursor->Skip(DER_TAG_SEQUENCE)) {
    return false;
  }
  if (!pCursor->Enter(DER_TAG_SEQUENCE, &element) || element.cbContent == 0) return false;
  *ppbSubjectsEnd = element.pbNext;
  return true;
}

enum SubjectAnswer { SUBJECT_MATCH, SUBJECT_OTHER, SUBJECT_BROKEN };

// One subject, the cursor at its first content byte: its identifier, then
// its attributes up to the indirect data, down to the member digest.
SubjectAnswer ReadSubjectDigest(DerCursor cursor, const CatalogDigests& digests,
                                CatalogProfile nProfile) {
  if (!cursor.Skip(DER_TAG_OCTET_STRING) || !cursor.Enter(DER_TAG_SET)) return SUBJECT_BROKEN;
  // The attribute scan is not held to the attribute set: a subject without
  // indirect data runs into the bytes after it and breaks there.
  for (;;) {
    DerElement attribute;
    DerElement oid;
    if (!cursor.Enter(DER_TAG_SEQUENCE, &attribute) || !cursor.Skip(DER_TAG_OID, &oid)) {
      return SUBJECT_BROKEN;
    }
    if (IsObjectId(oid, OID_INDIRECT_DATA)) break;
    cursor = DerCursor(attribute.pbNext, cursor.End());
  }
  // values, indirect data content, data (skipped), digest info, algorithm
  // (not examined), digest.
  if (!cursor.Enter(DER_TAG_SET) || !cursor.Enter(DER_TAG_SEQUENCE) || !cursor.Skip(DER_TAG_SEQUENCE) ||
      !cursor.Enter(DER_TAG_SEQUENCE) || !cursor.Skip(DER_TAG_SEQUENCE)) {
    return SUBJECT_BROKEN;
  }
  DerElement digest;
  if (!cursor.Skip(DER_TAG_OCTET_STRING, &digest)) return SUBJECT_BROKEN;
  if (digest.cbContent == sizeof digests.pbSha1) {
    return std::memcmp(digest.pbContent, digests.pbSha1, sizeof digests.pbSha1) == 0 ? SUBJECT_MATCH
                                                                                     : SUBJECT_OTHER;
  }
  // The classic walk ends at a member of any other length (a SHA-256 one
  // among them); the modern one compares SHA-256 members and passes over
  // the rest.
  if (nProfile != CATALOG_PROFILE_MODERN) return SUBJECT_BROKEN;
  if (digest.cbContent == sizeof digests.pbSha256 &&
      std::memcmp(digest.pbContent, digests.pbSha256, sizeof digests.pbSha256) == 0)
    return SUBJECT_MATCH;
  return SUBJECT_OTHER;
}

}  // namespace

int CatalogBytesListDigest(const uint8_t* pbCatalog, uint32_t cbCatalog,
                           const uint8_t pbDigest[20]) {
  CatalogDigests digests = {};
  std::memcpy(digests.pbSha1, pbDigest, sizeof digests.pbSha1);
  return CatalogBytesListDigests(pbCatalog, cbCatalog, &digests, CATALOG_PROFILE_CLASSIC);
}

int CatalogBytesListDigests(const uint8_t* pbCatalog, uint32_t cbCatalog,
                            const CatalogDigests* pDigests, CatalogProfile nProfile) {
  if (pbCatalog == nullptr || pDigests == nullptr) return 0;
  DerCursor cursor(pbCatalog, pbCatalog + cbCatalog);
  const uint8_t* pbSubjectsEnd = nullptr;
  if (!EnterTrustedSubjects(&cursor, &pbSubjectsEnd)) return 0;

  uint8_t bTag = 0;
  while (cursor.PeekTag(&bTag) && bTag == DER_TAG_SEQUENCE) {
    DerElement subject;
    if (!ReadElement(cursor.Pos(), cursor.End(), &subject)) return 0;
    switch (ReadSubjectDigest(DerCursor(subject.pbContent, cursor.End()), *pDigests, nProfile)) {
      case SUBJECT_MATCH:
        return 1;
      case SUBJECT_BROKEN:
        return 0;
      case SUBJECT_OTHER:
        break;
    }
    if (subject.pbNext == pbSubjectsEnd) return 0;
    cursor = DerCursor(subject.pbNext, cursor.End());
  }
  return 0;
}

int CatalogListsDigest(const Char16* pszPath, const uint8_t pbDigest[20]) {
  CatalogDigests digests = {};
  std::memcpy(digests.pbSha1, pbDigest, sizeof digests.pbSha1);
  return CatalogListsDigests(pszPath, digests, CATALOG_PROFILE_CLASSIC);
}

int CatalogListsDigests(const Char16* pszPath, const CatalogDigests& digests,
                        CatalogProfile nProfile) {
  MappedFile catalog;
  if (catalog.Open(pszPath, MAPSHARE_READ, UINT64_MAX) != MAPPED_OK) return 0;
  // The bound is the low 32 bits of the size: never more than what is mapped.
  const auto cbBound = static_cast<uint32_t>(catalog.Size());
  int bListed = 0;
  // A catalog cut short under the view faults instead of reading; it then
  // lists nothing.
  if (!CallGuarded(catalog.Data(), cbBound, &bListed, CatalogBytesListDigests, catalog.Data(),
                   cbBound, &digests, nProfile)) {
    return 0;
  }
  return bListed;
}
