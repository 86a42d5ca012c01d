#include "sign/verify/signature_check.h"

#include <cstring>
#include <string>
#include <vector>

#include "sign/digest/digest_stream.h"
#include "sign/pkcs7/der_reader.h"
#include "sign/pkcs7/object_ids.h"
#include "sign/pkcs7/root_store.h"
#include "sign/pkcs7/rsa_signature.h"
#include "sign/pkcs7/timestamp.h"
#include "sign/verify/guarded_call.h"
#include "sign/verify/pe_image.h"

namespace {

// The digest of authenticated attributes (the element from its 0xA0 tag) as
// they were signed: with the SET tag in place of their context tag.
bool DigestAuthenticatedAttributes(DigestKind nKind, const uint8_t* pbAuthAttrs,
                                   uint32_t cbAuthAttrs, uint8_t* pbDigest) {
  if (pbAuthAttrs == nullptr || cbAuthAttrs < 2) return false;
  const uint8_t bSet = DER_TAG_SET;
  CDigestStream stream;
  if (!stream.Start(nKind)) return false;
  stream.Update(&bSet, 1);
  stream.Update(pbAuthAttrs + 1, cbAuthAttrs - 1);
  stream.Finish(pbDigest);
  return true;
}

int Failed(SignatureReport* pReport, const std::string& strReason, bool bUnsupported = false) {
  if (pReport != nullptr) {
    pReport->strReason = strReason;
    pReport->bUnsupported = bUnsupported;
  }
  return VERIFY_FAILED;
}

bool SignerFailed(std::string* pstrReason, const std::string& strReason, bool* pbUnsupported,
                  bool bUnsupported) {
  if (pstrReason != nullptr) *pstrReason = strReason;
  *pbUnsupported = bUnsupported;
  return false;
}

// A SignerInfo's signature algorithm, for the modern profile: RSA PKCS#1
// v1.5 (rsaEncryption or a *WithRSAEncryption identifier) or not supported.
bool SignatureAlgorithmSupported(const DerElement& oid, std::string* pstrReason) {
  if (IsObjectId(oid, OID_RSA) || IsObjectId(oid, OID_SHA1_WITH_RSA) ||
      IsObjectId(oid, OID_MD5_WITH_RSA) || IsObjectId(oid, OID_SHA256_WITH_RSA) ||
      IsObjectId(oid, OID_SHA384_WITH_RSA) || IsObjectId(oid, OID_SHA512_WITH_RSA))
    return true;
  if (IsObjectId(oid, OID_RSA_PSS)) {
    *pstrReason = "RSA-PSS signature (not supported)";
  } else if (IsEcdsaSignatureOid(oid)) {
    *pstrReason = "ECDSA signature (not supported)";
  } else {
    *pstrReason = "signature algorithm not supported";
  }
  return false;
}

// Certificates passed over because they do not parse, for a failure's
// reason: " (certificates 2, 5 of the signature's certificates do not read)".
std::string UnreadText(const CertificatesToUse& certificates) {
  const std::vector<uint32_t>& unread = *certificates.pUnread;
  if (unread.empty()) return "";
  std::string str = unread.size() == 1 ? " (certificate " : " (certificates ";
  for (size_t i = 0; i < unread.size(); ++i)
    str += (i == 0 ? "" : ", ") + std::to_string(unread[i]);
  return str + " of " + certificates.pszWhose + " certificates " +
         (unread.size() == 1 ? "does" : "do") + " not read)";
}

std::string SignerText(const CertificateRecord& signer) {
  return "signer \"" + SubjectCommonNameText(signer) + "\"";
}

// The signer checked with each certificate that the SignerInfo names, in
// turn, until one holds (a damaged copy of the signer's certificate must
// not hide a good one). On failure the reason is the first candidate's.
bool CheckCandidates(const std::vector<const CertificateRecord*>& candidates, SignerToCheck* pSigner,
                     const CertificatesToUse& certificates, const ChainPolicy& policy,
                     const std::function<int64_t()>& chainTime, std::string* pstrReason,
                     bool* pbUnsupported) {
  std::string strFirst;
  bool bFirstUnsupported = false;
  for (size_t i = 0; i < candidates.size(); ++i) {
    pSigner->pCertificate = candidates[i];
    std::string strReason;
    if (CheckSigner(*pSigner, certificates, policy, chainTime,
                    pstrReason != nullptr ? &strReason : nullptr, pbUnsupported))
      return true;
    if (i == 0) {
      strFirst = strReason;
      bFirstUnsupported = *pbUnsupported;
    }
  }
  pSigner->pCertificate = candidates[0];
  *pbUnsupported = bFirstUnsupported;
  if (pstrReason != nullptr) {
    *pstrReason = strFirst;
    if (candidates.size() > 1)
      *pstrReason += " (" + std::to_string(candidates.size() - 1) +
                     " more certificate(s) naming the signer fail too)";
  }
  return false;
}

// What a SignerInfo gives the signer checks, from the file's signature or
// a timestamp's: one place that says which fields those are.
SignerToCheck SignerOf(DigestKind nDigest, const uint8_t* pbAuthAttrs, uint32_t cbAuthAttrs,
                       const uint8_t* pbEncryptedDigest, uint32_t cbEncryptedDigest,
                       const DerElement* pSignatureOid) {
  SignerToCheck signer;
  signer.nDigest = nDigest;
  signer.pbAuthAttrs = pbAuthAttrs;
  signer.cbAuthAttrs = cbAuthAttrs;
  signer.pbEncryptedDigest = pbEncryptedDigest;
  signer.cbEncryptedDigest = cbEncryptedDigest;
  signer.pSignatureOid = pSignatureOid;
  return signer;
}

// A timestamp's signer: its certificate among the token's own certificates
// (or, for a countersignature, the signature's), checked as the file's
// signer is, at the timestamp's time, for time stamping. A countersignature
// may carry the bare digest; *pbBareDigest says whether it did.
bool CheckTimestampSigner(const SignedDataView& view, const TimestampView& timestamp,
                          std::string* pstrReason, bool* pbBareDigest) {
  std::vector<CertificateRecord> tokenCertificates;
  std::vector<uint32_t> tokenUnread;
  CertificatesToUse certificates{&view.Certificates, &view.UnreadCertificates, "the signature's"};
  if (timestamp.pbCertificates != nullptr) {
    const uint8_t* pbEnd = timestamp.pbCertificates + timestamp.cbCertificates;
    if (!ReadCertificateSet(timestamp.pbCertificates, pbEnd, pbEnd, PROFILE_MODERN,
                            &tokenCertificates, &tokenUnread)) {
      *pstrReason = "the timestamp token's certificates field does not read";
      return false;
    }
    certificates = CertificatesToUse{&tokenCertificates, &tokenUnread, "the timestamp token's"};
  }
  const std::vector<const CertificateRecord*> candidates =
      FindSignerCertificates(timestamp.signer, *certificates.pCertificates);
  if (candidates.empty()) {
    *pstrReason = "its signer's certificate is not among the certificates" + UnreadText(certificates);
    return false;
  }
  SignerToCheck signer = SignerOf(ModernDigestKindOfObjectId(timestamp.signer.digestAlgorithm),
                                  timestamp.signer.pbAuthAttrs, timestamp.signer.cbAuthAttrs,
                                  timestamp.signer.pbEncryptedDigest,
                                  timestamp.signer.cbEncryptedDigest, &timestamp.signer.signatureOid);
  signer.bBareDigestAllowed = timestamp.nKind == TIMESTAMP_KIND_PKCS9;
  signer.pbBareDigest = pbBareDigest;
  ChainPolicy policy;
  policy.nProfile = PROFILE_MODERN;
  policy.nTime = timestamp.nTime;
  policy.pbRequiredUsage = OID_KP_TIME_STAMPING;
  policy.cbRequiredUsage = sizeof OID_KP_TIME_STAMPING;
  bool bUnsupported = false;
  return CheckCandidates(candidates, &signer, certificates, policy, nullptr, pstrReason,
                         &bUnsupported);
}

// The signing time of a modern signature: its verified timestamp's, else
// nNow.
int64_t SigningTime(const SignedDataView& view, int64_t nNow, SignatureReport* pReport) {
  // Whether the last timestamp checked, which is the one that verified when
  // one did, was a countersignature over the bare digest.
  bool bBareDigest = false;
  const TimestampResult result =
      CheckTimestamp(view.signer, [&](const TimestampView& timestamp, std::string* pstrReason) {
        bBareDigest = false;
        return CheckTimestampSigner(view, timestamp, pstrReason, &bBareDigest);
      });
  if (pReport != nullptr) {
    pReport->bTimestamped = result.nStatus == TIMESTAMP_VERIFIED;
    pReport->strTimestamp = result.nStatus == TIMESTAMP_VERIFIED ? "verified"
                            : result.nStatus == TIMESTAMP_ABSENT ? "no timestamp"
                                                                 : result.strReason;
    if (pReport->bTimestamped && bBareDigest)
      pReport->strTimestamp += std::string(" (") + BARE_COUNTERSIGNATURE_TEXT + ")";
  }
  return result.nStatus == TIMESTAMP_VERIFIED ? result.nTime : nNow;
}


// The signer's part of the SignerInfo as the view keeps it.
SignerToCheck SignerOfView(const SignedDataView& view, SignProfile nProfile) {
  return SignerOf(view.nSignerDigest, view.pbAuthAttrs, view.cbAuthAttrs, view.pbEncryptedDigest,
                  view.cbEncryptedDigest,
                  nProfile == PROFILE_MODERN ? &view.signer.signatureOid : nullptr);
}

// The classic signer: the certificate chosen by serial number, else the
// end of the issuer run (SelectSignerCertificate), its signature and its
// chain. Allocates nothing: the export's route runs it.
int CheckClassicSigner(const SignedDataView& view, const CertificateRecord** ppSigner) {
  SignerToCheck signer = SignerOfView(view, PROFILE_CLASSIC);
  signer.pCertificate = SelectSignerCertificate(view);
  if (signer.pCertificate == nullptr) return VERIFY_FAILED;
  bool bUnsupported = false;
  if (!CheckSigner(signer,
                   CertificatesToUse{&view.Certificates, &view.UnreadCertificates, "the signature's"},
                   ChainPolicy{}, nullptr, nullptr, &bUnsupported))
    return VERIFY_FAILED;
  *ppSigner = signer.pCertificate;
  return VERIFY_OK;
}

// The modern signer: every certificate the SignerInfo names by issuer and
// serial number or by key identifier (none: the signature fails), each
// tried until one holds, at the time of the signature's timestamp (asked
// once), for code signing.
int CheckModernSigner(const SignedDataView& view, int64_t nNow, const CertificateRecord** ppSigner,
                      SignatureReport* pReport) {
  const CertificatesToUse certificates{&view.Certificates, &view.UnreadCertificates,
                                       "the signature's"};
  const std::vector<const CertificateRecord*> candidates =
      FindSignerCertificates(view.signer, view.Certificates);
  if (candidates.empty())
    return Failed(pReport, "the signer's certificate is not among the certificates" +
                               UnreadText(certificates));
  SignerToCheck signer = SignerOfView(view, PROFILE_MODERN);
  ChainPolicy policy;
  policy.nProfile = PROFILE_MODERN;
  policy.pbRequiredUsage = OID_KP_CODE_SIGNING;
  policy.cbRequiredUsage = sizeof OID_KP_CODE_SIGNING;
  bool bTimeKnown = false;
  int64_t nTime = 0;
  const std::function<int64_t()> chainTime = [&]() {
    if (!bTimeKnown) {
      nTime = SigningTime(view, nNow, pReport);
      if (pReport != nullptr) pReport->nSigningTime = nTime;
      bTimeKnown = true;
    }
    return nTime;
  };
  std::string strReason;
  bool bUnsupported = false;
  const bool bHolds = CheckCandidates(candidates, &signer, certificates, policy, chainTime,
                                      pReport != nullptr ? &strReason : nullptr, &bUnsupported);
  if (pReport != nullptr) pReport->strSigner = SubjectCommonNameText(*signer.pCertificate);
  if (!bHolds) return Failed(pReport, strReason, bUnsupported);
  *ppSigner = signer.pCertificate;
  return VERIFY_OK;
}

// The image digest against the signed one, the image read under the guard.
int CheckImageDigest(const ImageToCheck& image, const SignedDataView& view,
                     SignatureReport* pReport) {
  uint8_t digest[DIGEST_MAX_SIZE];
  bool bDigested = false;
  if (view.pbImageDigest == nullptr) return Failed(pReport, "no image digest");
  if (!CallGuarded(image.pbView, image.cbFile, &bDigested, ComputePeImageDigest, image.pbView,
                   image.cbFile, image.dwTable, view.nImageDigest, &digest[0]))
    return VERIFY_UNREADABLE;
  if (!bDigested || std::memcmp(digest, view.pbImageDigest, view.nImageDigest) != 0)
    return Failed(pReport, std::string("the image's ") + DigestName(view.nImageDigest) +
                               " digest does not match the signed one (the file was changed)");
  return VERIFY_OK;
}

}  // namespace

void LoadRootStoresIfEmpty() {
  if (RootCertificates().empty()) {
    LoadRootStore(ROOT_STORE_KEY);
    LoadRootStore(AUTHROOT_STORE_KEY);
  }
}

bool CheckSigner(const SignerToCheck& signer, const CertificatesToUse& certificates,
                 ChainPolicy policy, const std::function<int64_t()>& chainTime,
                 std::string* pstrReason, bool* pbUnsupported) {
  *pbUnsupported = false;
  const CertificateRecord& certificate = *signer.pCertificate;
  if (policy.nProfile == PROFILE_MODERN) {
    std::string strReason;
    if (signer.pSignatureOid == nullptr ||
        !SignatureAlgorithmSupported(*signer.pSignatureOid, &strReason))
      return SignerFailed(pstrReason, SignerText(certificate) + ": " + strReason, pbUnsupported,
                          true);
    if (!certificate.bRsaKey)
      return SignerFailed(pstrReason,
                          SignerText(certificate) + ": key other than RSA (not supported)",
                          pbUnsupported, true);
  }
  uint8_t digest[DIGEST_MAX_SIZE];
  if (!DigestAuthenticatedAttributes(signer.nDigest, signer.pbAuthAttrs, signer.cbAuthAttrs,
                                     digest))
    return SignerFailed(pstrReason,
                        SignerText(certificate) +
                            ": no authenticated attributes, or an unknown digest",
                        pbUnsupported, signer.nDigest == DIGEST_NONE);
  const RsaBlockForm nForm =
      VerifyRsaSignatureForm(KeyOfCertificate(certificate), signer.pbEncryptedDigest,
                             signer.cbEncryptedDigest, signer.nDigest, digest, signer.bBareDigestAllowed);
  if (nForm == RSA_BLOCK_NONE)
    return SignerFailed(pstrReason,
                        SignerText(certificate) + ": the signature does not verify under its key",
                        pbUnsupported, false);
  if (signer.pbBareDigest != nullptr) *signer.pbBareDigest = nForm == RSA_BLOCK_BARE_DIGEST;

  if (chainTime) policy.nTime = chainTime();
  std::string strReason;
  policy.pstrReason = pstrReason != nullptr ? &strReason : nullptr;
  policy.pbUnsupported = pbUnsupported;
  if (!ChainToTrustedRoot(*certificates.pCertificates, &certificate, policy)) {
    if (pstrReason != nullptr) *pstrReason = "chain: " + strReason + UnreadText(certificates);
    return false;
  }
  return true;
}

int CheckImageSignature(const ImageToCheck& image, const SignedDataView& view, SignProfile nProfile,
                        int64_t nNow, const CertificateRecord** ppSigner, SignatureReport* pReport) {
  if (pReport != nullptr) pReport->strDigest = DigestName(view.nImageDigest);
  uint8_t digest[DIGEST_MAX_SIZE];
  if (!ComputeDigest(view.nContentDigest, view.pbIndirectContent, view.cbIndirectContent, digest) ||
      view.pbMessageDigest == nullptr || view.cbMessageDigest < view.nContentDigest ||
      std::memcmp(view.pbMessageDigest, digest, view.nContentDigest) != 0)
    return Failed(pReport, "the signed content's digest does not match its messageDigest");

  const CertificateRecord* pSigner = nullptr;
  const int nVerdict = nProfile == PROFILE_MODERN ? CheckModernSigner(view, nNow, &pSigner, pReport)
                                                  : CheckClassicSigner(view, &pSigner);
  if (nVerdict != VERIFY_OK) return nVerdict;
  const int nImage = CheckImageDigest(image, view, pReport);
  if (nImage == VERIFY_OK) *ppSigner = pSigner;
  return nImage;
}
