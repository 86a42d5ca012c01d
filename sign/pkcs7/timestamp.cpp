/*
 * Finds the timestamps among a signer's unauthenticated attributes and decides whether one of them
 * covers the signature. CheckTimestamp runs CheckAll, which goes through the forms in kForms,
 * reads each matching attribute value into a TimestampView and gives it to CheckOne. That compares
 * digests first and asks the caller's signer check last. The views only point into the caller's
 * bytes, so those must outlive them. Nothing is kept between calls, and a failure comes back as a
 * status with a reason in words.
 */
#include "sign/pkcs7/timestamp.h"

#include <cstring>
#include <new>

#include "sign/digest/digest_stream.h"
#include "sign/pkcs7/der_time.h"
#include "sign/pkcs7/object_ids.h"
#include "sign/pkcs7/rsa_signature.h"

namespace {

// Size of the stack buffer in DigestEquals, which refuses any digest kind with a greater value.
constexpr uint32_t MAX_DIGEST_BYTES = 64;

// The only value of an attribute's SET that holds an OCTET STRING.
bool ReadSingleOctets(const DerElement& values, DerElement* pOctets) {
  DerCursor cursor(values.pbContent, values.pbNext);
  // An empty SET fails the Skip and a second value leaves bytes before pbNext, so both are
  // refused.
  return cursor.Skip(DER_TAG_OCTET_STRING, pOctets) && !cursor.Before(values.pbNext);
}

// TSTInfo: version, policy, messageImprint, serialNumber, genTime, ...
bool ReadTstInfo(const uint8_t* pb, uint32_t cb, TimestampView* pView) {
  const uint8_t* pbEnd = pb + cb;
  DerCursor outer(pb, pbEnd);
  DerElement tstInfo, element, imprint, algorithm;
  // The SEQUENCE must end exactly where the span ends; bytes after it make the token unreadable.
  if (!outer.Enter(DER_TAG_SEQUENCE, &tstInfo) || tstInfo.pbNext != pbEnd) return false;
  DerCursor cursor(tstInfo.pbContent, tstInfo.pbNext);
  // Version and policy must be present with the right tags, but their values are not looked at.
  if (!cursor.Skip(DER_TAG_INTEGER, &element) || !cursor.Skip(DER_TAG_OID)) return false;
  if (!cursor.Skip(DER_TAG_SEQUENCE, &imprint)) return false;
  DerCursor imprintFields(imprint.pbContent, imprint.pbNext);
  if (!imprintFields.Skip(DER_TAG_SEQUENCE, &algorithm)) return false;
  DerCursor algorithmFields(algorithm.pbContent, algorithm.pbNext);
  if (!algorithmFields.Skip(DER_TAG_OID, &pView->imprintAlgorithm)) return false;
  // The digest must be the last field of the imprint. Its length is not judged here; DigestEquals
  // does that later.
  if (!imprintFields.Skip(DER_TAG_OCTET_STRING, &element) || imprintFields.Before(imprint.pbNext))
    return false;
  pView->pbImprint = element.pbContent;
  pView->cbImprint = element.cbContent;
  if (!cursor.Skip(DER_TAG_INTEGER)) return false;
  // Only a GeneralizedTime is accepted here, unlike a countersignature's signingTime. Fields after
  // genTime are not read.
  return cursor.Skip(DER_TAG_GENERALIZED_TIME, &element) && ReadDerTime(element, &pView->nTime);
}

// Goes down from the ContentInfo through the SignedData to the TSTInfo and then on to the signer,
// in the order the fields are encoded. The view is filled along the way, so after a failure it may
// be half set; ReadRfc3161Token clears it.
bool ReadToken(const uint8_t* pbValue, const uint8_t* pbEnd, TimestampView* pView) {
  DerElement contentInfo, element, signedData, encapsulated, content, signerInfos;
  if (!ReadElement(pbValue, pbEnd, &contentInfo) || contentInfo.bTag != DER_TAG_SEQUENCE) return false;
  DerCursor cursor(contentInfo.pbContent, contentInfo.pbNext);
  if (!cursor.Skip(DER_TAG_OID, &element) || !IsObjectId(element, OID_SIGNED_DATA)) return false;
  if (!cursor.Enter(DER_TAG_CONTEXT_0) || !cursor.Enter(DER_TAG_SEQUENCE, &signedData)) return false;
  DerCursor fields(signedData.pbContent, signedData.pbNext);
  if (!fields.Skip(DER_TAG_INTEGER) || !fields.Skip(DER_TAG_SET)) return false;

  if (!fields.Skip(DER_TAG_SEQUENCE, &encapsulated)) return false;
  DerCursor encapsulatedFields(encapsulated.pbContent, encapsulated.pbNext);
  if (!encapsulatedFields.Skip(DER_TAG_OID, &element) || !IsObjectId(element, OID_TST_INFO)) return false;
  if (!encapsulatedFields.Enter(DER_TAG_CONTEXT_0, &element)) return false;
  DerCursor wrapped(element.pbContent, element.pbNext);
  // The [0] wrapper must hold one OCTET STRING and nothing more.
  if (!wrapped.Skip(DER_TAG_OCTET_STRING, &content) || wrapped.Before(element.pbNext)) return false;
  // The span leaves out the OCTET STRING's own tag and length, because the signer's messageDigest
  // is taken over the content alone.
  pView->pbTstInfo = content.pbContent;
  pView->cbTstInfo = content.cbContent;
  if (!ReadTstInfo(content.pbContent, content.cbContent, pView)) return false;

  uint8_t bTag = 0;
  // The certificates are optional. Without the field pbCertificates keeps the null it had from the
  // reset, which tells the caller that the token brought none.
  if (fields.PeekTag(&bTag) && bTag == DER_TAG_CONTEXT_0) {
    if (!fields.Skip(DER_TAG_CONTEXT_0, &element)) return false;
    pView->pbCertificates = element.pbContent;
    pView->cbCertificates = element.cbContent;
  }
  // The optional [1] field is stepped over, since the SET of signers comes after it.
  if (fields.PeekTag(&bTag) && bTag == DER_TAG_CONTEXT_1 && !fields.Skip(DER_TAG_CONTEXT_1)) return false;
  if (!fields.Enter(DER_TAG_SET, &signerInfos)) return false;
  return ParseSignerInfo(signerInfos.pbContent, signerInfos.pbNext, &pView->signer, nullptr);
}

// The attribute value is itself a SignerInfo, so both the imprint and the time come from its
// authenticated attributes. The spans for a TSTInfo and for certificates stay null.
bool ReadCounter(const uint8_t* pbValue, const uint8_t* pbEnd, TimestampView* pView) {
  if (!ParseSignerInfo(pbValue, pbEnd, &pView->signer, nullptr)) return false;
  const uint8_t* pbAttrs = nullptr;
  uint32_t cbAttrs = 0;
  if (!AuthAttrsContent(pView->signer, &pbAttrs, &cbAttrs)) return false;
  DerElement values, element;
  if (FindAttribute(pbAttrs, cbAttrs, OID_MESSAGE_DIGEST, sizeof OID_MESSAGE_DIGEST, &values) != 1 ||
      !ReadSingleOctets(values, &element))
    return false;
  // A countersignature has no separate imprint algorithm: its messageDigest is made with the
  // signer's digest algorithm, so that identifier is used.
  pView->imprintAlgorithm = pView->signer.digestAlgorithm;
  pView->pbImprint = element.pbContent;
  pView->cbImprint = element.cbContent;
  if (FindAttribute(pbAttrs, cbAttrs, OID_SIGNING_TIME, sizeof OID_SIGNING_TIME, &values) != 1)
    return false;
  // Any tag is let through, because signingTime may be a UTCTime or a GeneralizedTime; ReadDerTime
  // decides. A second value is refused.
  DerCursor time(values.pbContent, values.pbNext);
  return time.ReadAny(&element) && !time.Before(values.pbNext) &&
         ReadDerTime(element, &pView->nTime);
}

// The digest of kind nKind over pb..+cb equals the cbExpected bytes at pbExpected.
bool DigestEquals(DigestKind nKind, const uint8_t* pb, uint32_t cb, const uint8_t* pbExpected,
                  uint32_t cbExpected) {
  uint8_t digest[MAX_DIGEST_BYTES];
  // A DigestKind's value doubles as the digest's length in bytes. The range test thus keeps the
  // digest inside the buffer, and the length test stops a shortened digest from matching as a
  // prefix: 19 bytes against SHA-1's 20 fail before anything is hashed.
  return nKind != DIGEST_NONE && nKind <= MAX_DIGEST_BYTES && cbExpected == nKind &&
         ComputeDigest(nKind, pb, cb, digest) && std::memcmp(digest, pbExpected, nKind) == 0;
}

// Runs the checks in order and returns at the first that fails. Kind and time are copied before
// any check, so a failed result still shows the claimed time; callers may rely on nTime only when
// the status is TIMESTAMP_VERIFIED.
TimestampResult CheckOne(const SignerInfoView& outer, const TimestampView& view,
                         const TimestampSignerCheck& check) {
  TimestampResult result;
  result.nKind = view.nKind;
  result.nTime = view.nTime;
  const DigestKind nImprint = ModernDigestKindOfObjectId(view.imprintAlgorithm);
  if (nImprint == DIGEST_NONE) {
    result.nStatus = TIMESTAMP_UNKNOWN_DIGEST;
    result.strReason = "the timestamp's digest algorithm is not supported";
    return result;
  }
  if (!DigestEquals(nImprint, outer.pbEncryptedDigest, outer.cbEncryptedDigest, view.pbImprint,
                    view.cbImprint)) {
    result.nStatus = TIMESTAMP_WRONG_IMPRINT;
    result.strReason = "the timestamp does not cover this signature";
    return result;
  }
  // A token needs one more link. Its imprint lies in the TSTInfo, which its signer covers only
  // through the messageDigest attribute. A countersignature's imprint already is that attribute,
  // so it skips this step.
  if (view.nKind == TIMESTAMP_KIND_RFC3161) {
    const DigestKind nSigner = ModernDigestKindOfObjectId(view.signer.digestAlgorithm);
    const uint8_t* pbAttrs = nullptr;
    uint32_t cbAttrs = 0;
    DerElement values, digest;
    if (nSigner == DIGEST_NONE) {
      result.nStatus = TIMESTAMP_UNKNOWN_DIGEST;
      result.strReason = "the timestamp signer's digest algorithm is not supported";
      return result;
    }
    if (!AuthAttrsContent(view.signer, &pbAttrs, &cbAttrs) ||
        FindAttribute(pbAttrs, cbAttrs, OID_MESSAGE_DIGEST, sizeof OID_MESSAGE_DIGEST, &values) != 1 ||
        !ReadSingleOctets(values, &digest) ||
        !DigestEquals(nSigner, view.pbTstInfo, view.cbTstInfo, digest.pbContent, digest.cbContent)) {
      result.nStatus = TIMESTAMP_WRONG_CONTENT;
      result.strReason = "the timestamp token's signer did not sign its time";
      return result;
    }
  }
  std::string strReason;
  // The digests above only show that the parts belong together; this call decides whether the
  // signer's signature and chain hold.
  if (!check(view, &strReason)) {
    result.nStatus = TIMESTAMP_SIGNER_FAILED;
    result.strReason = "the timestamp's signature does not verify: " + strReason;
    return result;
  }
  result.nStatus = TIMESTAMP_VERIFIED;
  return result;
}

// One way of storing a timestamp: the attribute to look for and the function that reads its
// values.
struct TimestampForm {
  const uint8_t* pbOid;
  uint32_t cbOid;
  TimestampKind nKind;
  bool (*pfnRead)(const uint8_t*, const uint8_t*, TimestampView*);
  const char* pszName;  // for reasons: the attribute, by kind and identifier
};

// The order of the rows is the order of trial, so a verified token wins over a countersignature
// wherever they stand among the attributes.
const TimestampForm kForms[] = {
    {OID_RFC3161_TIMESTAMP, sizeof OID_RFC3161_TIMESTAMP, TIMESTAMP_KIND_RFC3161, ReadRfc3161Token,
     "RFC 3161 timestamp token (attribute 1.3.6.1.4.1.311.3.3.1)"},
    {OID_COUNTERSIGNATURE, sizeof OID_COUNTERSIGNATURE, TIMESTAMP_KIND_PKCS9, ReadCountersignature,
     "countersignature (attribute 1.2.840.113549.1.9.6)"},
};

// Tries every value of every matching attribute until one verifies. Meanwhile first keeps the
// earliest failure, and it stays TIMESTAMP_ABSENT when no timestamp is met.
TimestampResult CheckAll(const SignerInfoView& outer, const TimestampSignerCheck& check) {
  TimestampResult first;
  const uint8_t* pbEnd = outer.pbUnauthAttrs + outer.cbUnauthAttrs;
  for (const TimestampForm& form : kForms) {
    const uint8_t* pbFrom = outer.pbUnauthAttrs;
    DerElement values;
    int nFound = 0;
    // FindAttribute moves pbFrom on past the attribute it found, so a repeated attribute is met in
    // the next round. When the end is reached nFound keeps its last 1, which is not taken for an
    // error below.
    while (pbFrom != nullptr && pbFrom < pbEnd &&
           (nFound = FindAttribute(pbFrom, static_cast<uint32_t>(pbEnd - pbFrom), form.pbOid,
                                   form.cbOid, &values, &pbFrom)) == 1) {
      DerCursor value(values.pbContent, values.pbNext);
      for (int nValue = 1; value.Before(values.pbNext); ++nValue) {
        // The start is noted before ReadAny moves on, because the readers want the whole element
        // with its tag and length.
        const uint8_t* pbValue = value.Pos();
        DerElement element;
        if (!value.ReadAny(&element)) break;
        TimestampView view;
        TimestampResult result;
        if (!form.pfnRead(pbValue, element.pbNext, &view)) {
          result.nStatus = TIMESTAMP_MALFORMED;
          result.nKind = form.nKind;
          result.strReason = std::string("the timestamp does not read: value ") +
                             std::to_string(nValue) + " of the " + form.pszName;
        } else {
          result = CheckOne(outer, view, check);
        }
        if (result.nStatus == TIMESTAMP_VERIFIED) return result;
        // TIMESTAMP_ABSENT also means that no failure is recorded yet. Results made in this loop
        // carry another status, so a later failure cannot replace the first.
        if (first.nStatus == TIMESTAMP_ABSENT) first = std::move(result);
      }
    }
    // Attributes that stop reading before any timestamp was met hide
    // whatever came after them.
    if (nFound < 0 && first.nStatus == TIMESTAMP_ABSENT) {
      // The kind stays TIMESTAMP_KIND_NONE, as no timestamp was identified. The loop still goes on
      // to the next form.
      first.nStatus = TIMESTAMP_MALFORMED;
      first.strReason = "the signer's unauthenticated attributes do not read";
    }
  }
  return first;
}

}  // namespace

// Clears the view before reading, so optional spans start as null, and again on failure, so no
// half-read token gets out. The kind is set last: TIMESTAMP_KIND_NONE means that nothing was read.
bool ReadRfc3161Token(const uint8_t* pbValue, const uint8_t* pbEnd, TimestampView* pView) {
  *pView = TimestampView{};
  if (!ReadToken(pbValue, pbEnd, pView)) {
    *pView = TimestampView{};
    return false;
  }
  pView->nKind = TIMESTAMP_KIND_RFC3161;
  return true;
}

// Clears the view and sets the kind last in the same way as ReadRfc3161Token.
bool ReadCountersignature(const uint8_t* pbValue, const uint8_t* pbEnd, TimestampView* pView) {
  *pView = TimestampView{};
  if (!ReadCounter(pbValue, pbEnd, pView)) {
    *pView = TimestampView{};
    return false;
  }
  pView->nKind = TIMESTAMP_KIND_PKCS9;
  return true;
}

// Only running out of memory is turned into a result. Any other exception, such as one thrown by
// the caller's check, passes through.
TimestampResult CheckTimestamp(const SignerInfoView& outer, const TimestampSignerCheck& check) {
  try {
    return CheckAll(outer, check);
  } catch (const std::bad_alloc&) {
    TimestampResult result;
    result.nStatus = TIMESTAMP_MALFORMED;
    result.strReason = "out of memory reading the timestamp";
    return result;
  }
}

// With no default label a compiler can warn when a new status has no text; "unknown" answers
// values outside the enum.
const char* TimestampStatusText(TimestampStatus nStatus) {
  switch (nStatus) {
    case TIMESTAMP_VERIFIED: return "verified";
    case TIMESTAMP_ABSENT: return "no timestamp";
    case TIMESTAMP_MALFORMED: return "timestamp does not read";
    case TIMESTAMP_UNKNOWN_DIGEST: return "timestamp digest not supported";
    case TIMESTAMP_WRONG_IMPRINT: return "timestamp does not cover the signature";
    case TIMESTAMP_WRONG_CONTENT: return "timestamp token not signed over its time";
    case TIMESTAMP_SIGNER_FAILED: return "timestamp signature does not verify";
  }
  return "unknown";
}
