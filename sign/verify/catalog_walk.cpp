// One catalog file against one digest: the fixed DER path from the outer
// ContentInfo down to each member's digest.
#include <cstring>

#include "platform/mapped_file.h"
#include "platform/read_guard.h"
#include "sign/pkcs7/der_reader.h"
#include "sign/pkcs7/object_ids.h"
#include "sign/verify/catalog_search.h"

namespace {

// The outer content type (signedData) with its tag and length, as it must
// stand at the start of the ContentInfo.
constexpr uint8_t SIGNED_DATA_TYPE[] = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86,
                                        0xF7, 0x0D, 0x01, 0x07, 0x02};
// Certificate trust list, 1.3.6.1.4.1.311.10.1.
constexpr uint8_t OID_TRUST_LIST[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x0A, 0x01};
// Indirect data, 1.3.6.1.4.1.311.2.1.4: the member attribute with the digest.
constexpr uint8_t OID_INDIRECT_DATA[] = {0x2B, 0x06, 0x01, 0x04, 0x01,
                                         0x82, 0x37, 0x02, 0x01, 0x04};

constexpr uint8_t TAG_INTEGER = 0x02;
constexpr uint8_t TAG_OCTETS = 0x04;
constexpr uint8_t TAG_OID = 0x06;
constexpr uint8_t TAG_UTC_TIME = 0x17;
constexpr uint8_t TAG_SEQUENCE = 0x30;
constexpr uint8_t TAG_SET = 0x31;
constexpr uint8_t TAG_CONTEXT_0 = 0xA0;

// Moves the cursor from the start of the file to the first trusted subject;
// *ppbSubjectsEnd gets the end of the trusted subjects.
bool EnterTrustedSubjects(DerCursor* pCursor, const uint8_t** ppbSubjectsEnd) {
  DerElement element;
  // The ContentInfo must span the whole file exactly.
  if (!ReadElement(pCursor->Pos(), pCursor->End(), &element) || element.bTag != TAG_SEQUENCE ||
      element.pbNext != pCursor->End()) {
    return false;
  }
  if (!pCursor->Enter(TAG_SEQUENCE)) return false;
  if (!pCursor->ExpectBytes(SIGNED_DATA_TYPE, sizeof SIGNED_DATA_TYPE)) return false;
  if (!pCursor->Enter(TAG_CONTEXT_0)) return false;
  // SignedData: version, digest algorithms, then the content it signs.
  if (!pCursor->Enter(TAG_SEQUENCE) || !pCursor->Skip(TAG_INTEGER) || !pCursor->Skip(TAG_SET) ||
      !pCursor->Enter(TAG_SEQUENCE)) {
    return false;
  }
  if (!pCursor->Skip(TAG_OID, &element) || !IsObjectId(element, OID_TRUST_LIST)) return false;
  if (!pCursor->Enter(TAG_CONTEXT_0)) return false;
  // The trust list: usage, identifier, this-update time, subject algorithm,
  // and nothing optional between them.
  if (!pCursor->Enter(TAG_SEQUENCE) || !pCursor->Skip(TAG_SEQUENCE) ||
      !pCursor->Skip(TAG_OCTETS) || !pCursor->Skip(TAG_UTC_TIME) ||
      !pCursor->Skip(TAG_SEQUENCE)) {
    return false;
  }
  if (!pCursor->Enter(TAG_SEQUENCE, &element) || element.cbContent == 0) return false;
  *ppbSubjectsEnd = element.pbNext;
  return true;
}

enum SubjectAnswer { SUBJECT_MATCH, SUBJECT_OTHER, SUBJECT_BROKEN };

// One subject, the cursor at its first content byte: its identifier, then
// its attributes up to the indirect data, down to the member digest.
SubjectAnswer ReadSubjectDigest(DerCursor cursor, const uint8_t pbDigest[20]) {
  if (!cursor.Skip(TAG_OCTETS) || !cursor.Enter(TAG_SET)) return SUBJECT_BROKEN;
  // The attribute scan is not held to the attribute set: a subject without
  // indirect data runs into the bytes after it and breaks there.
  for (;;) {
    DerElement attribute;
    DerElement oid;
    if (!cursor.Enter(TAG_SEQUENCE, &attribute) || !cursor.Skip(TAG_OID, &oid)) {
      return SUBJECT_BROKEN;
    }
    if (IsObjectId(oid, OID_INDIRECT_DATA)) break;
    cursor = DerCursor(attribute.pbNext, cursor.End());
  }
  // values, indirect data content, data (skipped), digest info, algorithm
  // (not examined), digest.
  if (!cursor.Enter(TAG_SET) || !cursor.Enter(TAG_SEQUENCE) || !cursor.Skip(TAG_SEQUENCE) ||
      !cursor.Enter(TAG_SEQUENCE) || !cursor.Skip(TAG_SEQUENCE)) {
    return SUBJECT_BROKEN;
  }
  DerElement digest;
  if (!cursor.Skip(TAG_OCTETS, &digest) || digest.cbContent != 20) return SUBJECT_BROKEN;
  return std::memcmp(digest.pbContent, pbDigest, 20) == 0 ? SUBJECT_MATCH : SUBJECT_OTHER;
}

}  // namespace

int CatalogBytesListDigest(const uint8_t* pbCatalog, uint32_t cbCatalog,
                           const uint8_t pbDigest[20]) {
  if (pbCatalog == nullptr) return 0;
  DerCursor cursor(pbCatalog, pbCatalog + cbCatalog);
  const uint8_t* pbSubjectsEnd = nullptr;
  if (!EnterTrustedSubjects(&cursor, &pbSubjectsEnd)) return 0;

  uint8_t bTag = 0;
  while (cursor.PeekTag(&bTag) && bTag == TAG_SEQUENCE) {
    DerElement subject;
    if (!ReadElement(cursor.Pos(), cursor.End(), &subject)) return 0;
    switch (ReadSubjectDigest(DerCursor(subject.pbContent, cursor.End()), pbDigest)) {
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
  MappedFile catalog;
  if (catalog.Open(pszPath, MAPSHARE_READ, UINT64_MAX) != MAPPED_OK) return 0;
  // The bound is the low 32 bits of the size: never more than what is mapped.
  const auto cbBound = static_cast<uint32_t>(catalog.Size());
  int bListed = 0;
  // A catalog cut short under the view faults instead of reading; it then
  // lists nothing.
  if (!GuardedRead(catalog.Data(), cbBound, [&] {
        bListed = CatalogBytesListDigest(catalog.Data(), cbBound, pbDigest);
      })) {
    return 0;
  }
  return bListed;
}
