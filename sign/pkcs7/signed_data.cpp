#include "sign/pkcs7/signed_data.h"

#include <cstring>
#include <new>
#include <utility>

#include "sign/pkcs7/object_ids.h"

namespace {

constexpr uint8_t NULL_PARAMETERS[] = {DER_TAG_NULL, 0x00};

// An INTEGER of one byte holding 1.
bool ReadVersionOne(DerCursor* pCursor) {
  DerElement version;
  return pCursor->Skip(DER_TAG_INTEGER, &version) && version.cbContent == 1 &&
         version.pbContent[0] == 1;
}

// The identifier and NULL parameters of the AlgorithmIdentifier algorithm,
// already entered. Classic: MD5 or SHA-1, NULL parameters required. Modern:
// the SHA-2 digests too, and parameters may be absent.
bool ReadDigestAlgorithm(DerCursor* pCursor, const DerElement& algorithm, SignProfile nProfile,
                         DigestKind* pnKind) {
  DerElement oid;
  if (!pCursor->Skip(DER_TAG_OID, &oid)) return false;
  const DigestKind nKind =
      nProfile == PROFILE_MODERN ? ModernDigestKindOfObjectId(oid) : DigestKindOfObjectId(oid);
  if (nKind == DIGEST_NONE) return false;
  const bool bNoParameters = nProfile == PROFILE_MODERN && pCursor->Pos() == algorithm.pbNext;
  if (!bNoParameters && !pCursor->ExpectBytes(NULL_PARAMETERS, sizeof NULL_PARAMETERS)) return false;
  *pnKind = nKind;
  return true;
}

// The messageDigest attribute: the attributes from the cursor up to
// pbAttrsEnd are visited in order until the first of that type; each must
// be a SEQUENCE that starts with an identifier.
bool ReadMessageDigest(DerCursor* pCursor, const uint8_t* pbAttrsEnd, const uint8_t* pbEnd,
                       SignedDataView* pView) {
  while (pCursor->Before(pbAttrsEnd)) {
    DerElement attribute, oid, element;
    if (!pCursor->Skip(DER_TAG_SEQUENCE, &attribute)) return false;
    DerCursor field(attribute.pbContent, pbEnd);
    if (!field.Skip(DER_TAG_OID, &oid)) return false;
    if (!IsObjectId(oid, OID_MESSAGE_DIGEST)) continue;
    if (!field.Enter(DER_TAG_SET) || !field.Skip(DER_TAG_OCTET_STRING, &element)) return false;
    pView->pbMessageDigest = element.pbContent;
    pView->cbMessageDigest = element.cbContent;
    return true;
  }
  return false;
}

// The classic signer: the SignerInfo walked along its fixed layout, every
// element bounded by the entry's end only.
bool ReadSignerClassic(DerCursor* pSigner, const uint8_t* pbEnd, SignedDataView* pView) {
  DerCursor& signer = *pSigner;
  DerElement element, algorithm;
  if (!signer.Enter(DER_TAG_SEQUENCE)) return false;
  if (!ReadVersionOne(&signer)) return false;
  if (!signer.Enter(DER_TAG_SEQUENCE) || !signer.Skip(DER_TAG_SEQUENCE)) return false;  // issuer
  if (!signer.Skip(DER_TAG_INTEGER, &element)) return false;
  pView->pbSignerSerial = element.pbContent;
  pView->cbSignerSerial = element.cbContent;
  if (!signer.Enter(DER_TAG_SEQUENCE, &algorithm)) return false;
  if (!ReadDigestAlgorithm(&signer, algorithm, PROFILE_CLASSIC, &pView->nSignerDigest))
    return false;

  const uint8_t* pbAuthAttrs = signer.Pos();
  DerElement attributes;
  if (!signer.Enter(DER_TAG_CONTEXT_0, &attributes)) return false;
  pView->pbAuthAttrs = pbAuthAttrs;
  pView->cbAuthAttrs = static_cast<uint32_t>(attributes.pbNext - pbAuthAttrs);
  if (!ReadMessageDigest(&signer, attributes.pbNext, pbEnd, pView)) return false;

  DerCursor tail(attributes.pbNext, pbEnd);
  if (!tail.Skip(DER_TAG_SEQUENCE) || !tail.Skip(DER_TAG_OCTET_STRING, &element)) return false;
  pView->pbEncryptedDigest = element.pbContent;
  pView->cbEncryptedDigest = element.cbContent;
  return true;
}

// The modern signer: the SignerInfo read whole, once (signer_info.h, every
// element inside the one containing it), then held to what a signer is:
// version 1 named by issuer and serial number or version 3 named by key
// identifier, a digest the profile knows with NULL or absent parameters,
// and authenticated attributes with a messageDigest.
bool ReadSignerModern(const uint8_t* pbSignerInfo, const uint8_t* pbEnd, SignedDataView* pView) {
  SignerInfoView& signer = pView->signer;
  if (!ParseSignerInfo(pbSignerInfo, pbEnd, &signer, nullptr)) return false;
  // Version 1 names the signer by issuer and serial number, version 3 by
  // subject key identifier (RFC 5652, 5.3).
  const bool bNamed = (signer.dwVersion == 1 && signer.pbSerial != nullptr) ||
                      (signer.dwVersion == 3 && signer.pbSubjectKeyId != nullptr);
  if (!bNamed || signer.pbAuthAttrs == nullptr) return false;
  pView->nSignerDigest = ModernDigestKindOfObjectId(signer.digestAlgorithm);
  if (pView->nSignerDigest == DIGEST_NONE) return false;
  // The authenticated attributes follow the digest's AlgorithmIdentifier
  // directly, so what lies between its identifier and them is its
  // parameters.
  const uint8_t* pbParameters = signer.digestAlgorithm.pbNext;
  const size_t cbParameters = static_cast<size_t>(signer.pbAuthAttrs - pbParameters);
  if (cbParameters != 0 &&
      (cbParameters != sizeof NULL_PARAMETERS ||
       std::memcmp(pbParameters, NULL_PARAMETERS, sizeof NULL_PARAMETERS) != 0))
    return false;
  pView->pbSignerSerial = signer.pbSerial;
  pView->cbSignerSerial = signer.cbSerial;
  pView->pbAuthAttrs = signer.pbAuthAttrs;
  pView->cbAuthAttrs = signer.cbAuthAttrs;
  // Every attribute inside the authenticated attributes' SET, every value
  // inside its attribute.
  const uint8_t* pbAttrs = nullptr;
  uint32_t cbAttrs = 0;
  DerElement values, digest;
  if (!AuthAttrsContent(signer, &pbAttrs, &cbAttrs) ||
      FindAttribute(pbAttrs, cbAttrs, OID_MESSAGE_DIGEST, sizeof OID_MESSAGE_DIGEST, &values) != 1)
    return false;
  DerCursor value(values.pbContent, values.pbNext);
  if (!value.Skip(DER_TAG_OCTET_STRING, &digest)) return false;
  pView->pbMessageDigest = digest.pbContent;
  pView->cbMessageDigest = digest.cbContent;
  pView->pbEncryptedDigest = signer.pbEncryptedDigest;
  pView->cbEncryptedDigest = signer.cbEncryptedDigest;
  return true;
}

// The modern walk of the same layout: every element read inside the one
// that contains it, so nothing kept can come from bytes around its parent.
bool ReadContentModern(const uint8_t* pbStart, const uint8_t* pbEnd, SignedDataView* pView) {
  DerElement contentInfo, element, signedData, algorithms, algorithm, content, indirect, info;
  DerElement certificates, signerInfos;
  DerCursor outer(pbStart, pbEnd);
  if (!outer.Enter(DER_TAG_SEQUENCE, &contentInfo)) return false;
  DerCursor info1(contentInfo.pbContent, contentInfo.pbNext);
  if (!info1.Skip(DER_TAG_OID, &element) || !IsObjectId(element, OID_SIGNED_DATA)) return false;
  if (!info1.Enter(DER_TAG_CONTEXT_0, &element)) return false;
  DerCursor wrapped(element.pbContent, element.pbNext);
  if (!wrapped.Enter(DER_TAG_SEQUENCE, &signedData)) return false;
  DerCursor fields(signedData.pbContent, signedData.pbNext);
  if (!ReadVersionOne(&fields) || !fields.Skip(DER_TAG_SET, &algorithms)) return false;

  // One digest algorithm, as the classic walk has it.
  DerCursor set(algorithms.pbContent, algorithms.pbNext);
  if (!set.Skip(DER_TAG_SEQUENCE, &algorithm) || set.Before(algorithms.pbNext)) return false;
  DerCursor algorithmFields(algorithm.pbContent, algorithm.pbNext);
  if (!ReadDigestAlgorithm(&algorithmFields, algorithm, PROFILE_MODERN, &pView->nContentDigest) ||
      algorithmFields.Before(algorithm.pbNext))
    return false;

  // contentInfo { type, [0] SpcIndirectDataContent { data, DigestInfo } }
  if (!fields.Skip(DER_TAG_SEQUENCE, &element)) return false;
  DerCursor encapsulated(element.pbContent, element.pbNext);
  if (!encapsulated.Skip(DER_TAG_OID) || !encapsulated.Enter(DER_TAG_CONTEXT_0, &content))
    return false;
  DerCursor explicitContent(content.pbContent, content.pbNext);
  if (!explicitContent.Enter(DER_TAG_SEQUENCE, &indirect)) return false;
  pView->pbIndirectContent = indirect.pbContent;
  pView->cbIndirectContent = indirect.cbContent;
  DerCursor indirectFields(indirect.pbContent, indirect.pbNext);
  if (!indirectFields.Skip(DER_TAG_SEQUENCE) || !indirectFields.Enter(DER_TAG_SEQUENCE, &info))
    return false;
  DerCursor digestInfo(info.pbContent, info.pbNext);
  if (!digestInfo.Enter(DER_TAG_SEQUENCE, &algorithm)) return false;
  DerCursor imageAlgorithm(algorithm.pbContent, algorithm.pbNext);
  if (!ReadDigestAlgorithm(&imageAlgorithm, algorithm, PROFILE_MODERN, &pView->nImageDigest) ||
      imageAlgorithm.Before(algorithm.pbNext))
    return false;
  DerCursor digest(algorithm.pbNext, info.pbNext);
  if (!digest.Skip(DER_TAG_OCTET_STRING, &element) || element.cbContent != pView->nImageDigest)
    return false;
  pView->pbImageDigest = element.pbContent;

  // certificates [0], then the signerInfos SET directly (no CRLs), both
  // inside the SignedData.
  if (!fields.Skip(DER_TAG_CONTEXT_0, &certificates) ||
      !ReadCertificateSet(certificates.pbContent, certificates.pbNext, certificates.pbNext,
                          PROFILE_MODERN, &pView->Certificates, &pView->UnreadCertificates) ||
      pView->Certificates.empty())
    return false;
  if (!fields.Skip(DER_TAG_SET, &signerInfos)) return false;
  return ReadSignerModern(signerInfos.pbContent, signerInfos.pbNext, pView);
}

bool ReadContent(const uint8_t* pbStart, const uint8_t* pbEnd, SignedDataView* pView,
                 SignProfile nProfile) {
  if (nProfile == PROFILE_MODERN) return ReadContentModern(pbStart, pbEnd, pView);
  DerCursor cursor(pbStart, pbEnd);
  DerElement element;
  // ContentInfo { signedData, [0] SignedData { version 1, digestAlgorithms } }
  if (!cursor.Enter(DER_TAG_SEQUENCE)) return false;
  if (!cursor.Skip(DER_TAG_OID, &element) || !IsObjectId(element, OID_SIGNED_DATA)) return false;
  if (!cursor.Enter(DER_TAG_CONTEXT_0) || !cursor.Enter(DER_TAG_SEQUENCE)) return false;
  if (!ReadVersionOne(&cursor)) return false;
  DerElement algorithm;
  if (!cursor.Enter(DER_TAG_SET) || !cursor.Enter(DER_TAG_SEQUENCE, &algorithm)) return false;
  if (!ReadDigestAlgorithm(&cursor, algorithm, nProfile, &pView->nContentDigest)) return false;

  // contentInfo follows at once, so a second digest algorithm is read as
  // the contentInfo and fails below at its [0].
  if (!cursor.Enter(DER_TAG_SEQUENCE) || !cursor.Skip(DER_TAG_OID) || !cursor.Enter(DER_TAG_CONTEXT_0)) {
    return false;
  }
  if (!cursor.Enter(DER_TAG_SEQUENCE, &element)) return false;  // SpcIndirectDataContent
  pView->pbIndirectContent = element.pbContent;
  pView->cbIndirectContent = element.cbContent;
  if (!cursor.Skip(DER_TAG_SEQUENCE)) return false;  // data
  if (!cursor.Enter(DER_TAG_SEQUENCE) || !cursor.Enter(DER_TAG_SEQUENCE, &algorithm)) {
    return false;  // DigestInfo
  }
  if (!ReadDigestAlgorithm(&cursor, algorithm, nProfile, &pView->nImageDigest)) return false;
  if (!cursor.Skip(DER_TAG_OCTET_STRING, &element) || element.cbContent != pView->nImageDigest) {
    return false;
  }
  pView->pbImageDigest = element.pbContent;

  // certificates [0]: a run ending exactly at the element's end, with at
  // least one certificate that reads.
  DerElement certificates;
  if (!cursor.Enter(DER_TAG_CONTEXT_0, &certificates) ||
      !ReadCertificateSet(certificates.pbContent, certificates.pbNext, pbEnd, nProfile,
                          &pView->Certificates, &pView->UnreadCertificates) ||
      pView->Certificates.empty()) {
    return false;
  }

  // signerInfos directly after the certificates (no CRLs); the first
  // SignerInfo only.
  DerCursor signerInfos(certificates.pbNext, pbEnd);
  if (!signerInfos.Enter(DER_TAG_SET)) return false;
  return ReadSignerClassic(&signerInfos, pbEnd, pView);
}

}  // namespace

bool ParseSignedData(const uint8_t* pbStart, const uint8_t* pbEnd, SignedDataView* pView,
                     SignProfile nProfile) {
  SignedDataView view;
  bool bOk = false;
  try {
    bOk = ReadContent(pbStart, pbEnd, &view, nProfile);
  } catch (const std::bad_alloc&) {
    bOk = false;  // the certificate list could not grow
  }
  *pView = bOk ? std::move(view) : SignedDataView{};
  return bOk;
}
