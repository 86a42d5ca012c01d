/*
 * Splits one SignerInfo into spans that point into the caller's buffer, which must therefore
 * outlive the view. ParseSignerInfo finds the outer SEQUENCE, and ReadSignerInfo takes its fields
 * in order with a single cursor, leaving the signer's name to ReadSignerId. The attribute spans
 * can then be searched with FindAttribute; the authenticated ones go through AuthAttrsContent
 * first, because their span still includes tag and length.
 */
#include "sign/pkcs7/signer_info.h"

#include <cstring>

namespace {

constexpr uint8_t TAG_KEY_ID = DER_TAG_IMPLICIT_0;      // SubjectKeyIdentifier
constexpr uint8_t TAG_AUTH_ATTRS = DER_TAG_CONTEXT_0;    // [0] IMPLICIT SET
constexpr uint8_t TAG_UNAUTH_ATTRS = DER_TAG_CONTEXT_1;  // [1] IMPLICIT SET

// The signer's name: issuerAndSerialNumber, or a version 3 key identifier.
bool ReadSignerId(DerCursor* pCursor, SignerInfoView* pView) {
  uint8_t bTag = 0;
  if (!pCursor->PeekTag(&bTag)) return false;
  DerElement element;
  // A key identifier under any version but 3 falls through to the SEQUENCE read below and fails
  // there. Version 3 with issuer and serial number is accepted.
  if (bTag == TAG_KEY_ID && pView->dwVersion == 3) {
    if (!pCursor->Skip(TAG_KEY_ID, &element)) return false;
    pView->pbSubjectKeyId = element.pbContent;
    pView->cbSubjectKeyId = element.cbContent;
    return true;
  }
  DerElement issuer, serial;
  if (!pCursor->Skip(DER_TAG_SEQUENCE, &element)) return false;
  DerCursor names(element.pbContent, element.pbNext);
  // Both elements must fill the SEQUENCE exactly; anything after the serial number is refused.
  if (!names.Skip(DER_TAG_SEQUENCE, &issuer) || !names.Skip(DER_TAG_INTEGER, &serial) ||
      names.Before(element.pbNext))
    return false;
  pView->pbIssuerName = issuer.pbContent;
  pView->cbIssuerName = issuer.cbContent;
  pView->pbSerial = serial.pbContent;
  pView->cbSerial = serial.cbContent;
  return true;
}

// May return false with some fields already set; ParseSignerInfo then clears the view.
bool ReadSignerInfo(const DerElement& outer, SignerInfoView* pView) {
  DerCursor cursor(outer.pbContent, outer.pbNext);
  DerElement element;
  // Exactly one content byte is accepted, so 00 01 is refused although its value is 1.
  if (!cursor.Skip(DER_TAG_INTEGER, &element) || element.cbContent != 1) return false;
  pView->dwVersion = element.pbContent[0];
  // Version 0 is no version of the standard, but some timestamp services
  // write it in their countersignatures (with issuer and serial number).
  if (pView->dwVersion > 1 && pView->dwVersion != 3) return false;
  if (!ReadSignerId(&cursor, pView)) return false;

  if (!cursor.Skip(DER_TAG_SEQUENCE, &element)) return false;
  DerCursor digestAlgorithm(element.pbContent, element.pbNext);
  // Only the identifier is read, so the algorithm parses with or without parameters.
  if (!digestAlgorithm.Skip(DER_TAG_OID, &pView->digestAlgorithm)) return false;

  uint8_t bTag = 0;
  if (cursor.PeekTag(&bTag) && bTag == TAG_AUTH_ATTRS) {
    // The position is taken before Skip so that the span includes tag and length. CMS digests
    // these attributes with their header, written with the SET tag in place of 0xA0.
    const uint8_t* pbStart = cursor.Pos();
    if (!cursor.Skip(TAG_AUTH_ATTRS, &element)) return false;
    pView->pbAuthAttrs = pbStart;
    pView->cbAuthAttrs = static_cast<uint32_t>(element.pbNext - pbStart);
  }

  if (!cursor.Skip(DER_TAG_SEQUENCE, &pView->signatureAlgorithm)) return false;
  DerCursor signatureAlgorithm(pView->signatureAlgorithm.pbContent,
                               pView->signatureAlgorithm.pbNext);
  if (!signatureAlgorithm.Skip(DER_TAG_OID, &pView->signatureOid)) return false;

  if (!cursor.Skip(DER_TAG_OCTET_STRING, &element)) return false;
  pView->pbEncryptedDigest = element.pbContent;
  pView->cbEncryptedDigest = element.cbContent;

  if (cursor.PeekTag(&bTag) && bTag == TAG_UNAUTH_ATTRS) {
    if (!cursor.Skip(TAG_UNAUTH_ATTRS, &element)) return false;
    pView->pbUnauthAttrs = element.pbContent;
    pView->cbUnauthAttrs = element.cbContent;
  }
  // Nothing may follow inside the SignerInfo.
  return !cursor.Before(outer.pbNext);
}

}  // namespace

bool ParseSignerInfo(const uint8_t* pbPos, const uint8_t* pbEnd, SignerInfoView* pView,
                     const uint8_t** ppbNext) {
  *pView = SignerInfoView{};
  DerElement outer;
  if (!ReadElement(pbPos, pbEnd, &outer) || outer.bTag != DER_TAG_SEQUENCE ||
      !ReadSignerInfo(outer, pView)) {
    *pView = SignerInfoView{};
    return false;
  }
  // Reached only on success; after a failure *ppbNext keeps the caller's value. Bytes after the
  // SEQUENCE are no error.
  if (ppbNext != nullptr) *ppbNext = outer.pbNext;
  return true;
}

int FindAttribute(const uint8_t* pbAttrs, uint32_t cbAttrs, const uint8_t* pbOid, uint32_t cbOid,
                  DerElement* pValues, const uint8_t** ppbNext) {
  // Absent attributes count as an empty run, not as a malformed one.
  if (pbAttrs == nullptr) return 0;
  const uint8_t* pbEnd = pbAttrs + cbAttrs;
  DerCursor cursor(pbAttrs, pbEnd);
  while (cursor.Before(pbEnd)) {
    DerElement attribute, oid, values;
    if (!cursor.Skip(DER_TAG_SEQUENCE, &attribute)) return -1;
    DerCursor fields(attribute.pbContent, attribute.pbNext);
    if (!fields.Skip(DER_TAG_OID, &oid) || !fields.Skip(DER_TAG_SET, &values)) return -1;
    // Comparing lengths first keeps memcmp within the element and stops a mere prefix from
    // matching.
    if (oid.cbContent == cbOid && std::memcmp(oid.pbContent, pbOid, cbOid) == 0) {
      *pValues = values;
      if (ppbNext != nullptr) *ppbNext = attribute.pbNext;
      return 1;
    }
  }
  return 0;
}

bool AuthAttrsContent(const SignerInfoView& view, const uint8_t** ppbAttrs, uint32_t* pcbAttrs) {
  DerElement element;
  // Reads the header again to step past it: a span of 30 bytes starting A0 1C yields 28 bytes of
  // content. Without authenticated attributes the result is false.
  if (view.pbAuthAttrs == nullptr ||
      !ReadElement(view.pbAuthAttrs, view.pbAuthAttrs + view.cbAuthAttrs, &element))
    return false;
  *ppbAttrs = element.pbContent;
  *pcbAttrs = element.cbContent;
  return true;
}
