/*
 * Decides whether the signature embedded in a mapped PE image holds, and who signed it. On the
 * classic route VerifySignedData bounds the certificate-table entry, copies it out of the view,
 * parses the copy and passes it to CheckImageSignature, then has the signer's name converted. The
 * modern profile runs through the same CheckImageSignature with added conditions on algorithm,
 * key, time and certificate usage, and a timestamp's signer is judged by VerifySignerInfoModern.
 * Refusal reasons travel in an optional SignatureReport. CheckImageSignature does not load the
 * root stores itself; CheckSignedData does so before calling it.
 */
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/little_endian.h"
#include "sign/digest/digest_stream.h"
#include "sign/pkcs7/der_reader.h"
#include "sign/pkcs7/root_store.h"
#include "sign/pkcs7/rsa_signature.h"
#include "sign/pkcs7/signed_data.h"
#include "sign/pkcs7/signer_chain.h"
#include "sign/pkcs7/object_ids.h"
#include "sign/pkcs7/timestamp.h"
#include "sign/verify/certificate_table.h"
#include "sign/verify/embedded_signature.h"
#include "sign/verify/signature_check.h"
#include "sign/verify/guarded_call.h"
#include "sign/verify/pe_image.h"

namespace {

// The first certificate-table entry's end E, or 0 when its header does not
// hold: a table too small for the header, another revision or type, an
// entry running past the file, or a table that starts inside the headers
// the image digest leaves out. Runs under the read guard.
uint32_t CertificateEntryEnd(const uint8_t* pbView, uint32_t cbFile, uint32_t dwTable) {
  PeDigestRanges ranges;
  PeCertificateDirectory dir;
  // Only the success of GetPeDigestRanges matters here; the ranges it fills are dropped.
  if (!GetPeDigestRanges(pbView, cbFile, dwTable, &ranges) ||
      !ReadCertificateDirectory(pbView, cbFile, &dir)) {
    return 0;
  }
  if (dir.cbTable < WIN_CERT_HEADER_SIZE) return 0;
  if (!IsInBounds(cbFile, dwTable, WIN_CERT_HEADER_SIZE)) return 0;
  const CertificateEntryHeader entry = ReadCertificateEntryHeader(pbView + dwTable);
  const uint32_t cbEntry = entry.cbLength;
  if (!IsSignatureEntry(entry)) return 0;
  // The sum is taken in 64 bits: a table at 0x1000 with a length of 0xFFFFFFF8 ends at 0x100000FF8
  // and is refused, where 32 bits would wrap to 0xFF8 and look in bounds.
  const uint64_t dwEnd = static_cast<uint64_t>(dwTable) + cbEntry;
  if (cbEntry < WIN_CERT_HEADER_SIZE || dwEnd > cbFile) return 0;
  return static_cast<uint32_t>(dwEnd);
}

// The digest of authenticated attributes (the element from its 0xA0 tag) as
// they were signed: with the SET tag in place of their context tag.
bool DigestAuthenticatedAttributes(DigestKind nKind, const uint8_t* pbAuthAttrs,
                                   uint32_t cbAuthAttrs, uint8_t* pbDigest) {
  // A tag and a length byte are the least an element can have, and the subtraction below needs at
  // least one byte.
  if (pbAuthAttrs == nullptr || cbAuthAttrs < 2) return false;
  const uint8_t bSet = DER_TAG_SET;
  CDigestStream stream;
  if (!stream.Start(nKind)) return false;
  // The replacement tag is fed on its own, so the parsed bytes stay unmodified: a 40-byte element
  // is hashed as the SET tag followed by its last 39 bytes.
  stream.Update(&bSet, 1);
  stream.Update(pbAuthAttrs + 1, cbAuthAttrs - 1);
  stream.Finish(pbDigest);
  return true;
}

// Returns VERIFY_FAILED so that a caller can record the reason and leave in one statement.
// bUnsupported separates a signature this code cannot judge from one that is wrong.
int Failed(SignatureReport* pReport, const std::string& strReason, bool bUnsupported = false) {
  if (pReport != nullptr) {
    pReport->strReason = strReason;
    pReport->bUnsupported = bUnsupported;
  }
  return VERIFY_FAILED;
}

// A SignerInfo's signature algorithm, for the modern profile: RSA PKCS#1
// v1.5 (rsaEncryption or a *WithRSAEncryption identifier) or not supported.
bool SignatureAlgorithmSupported(const SignerInfoView& signer, std::string* pstrReason) {
  const DerElement& oid = signer.signatureOid;
  if (IsObjectId(oid, OID_RSA) || IsObjectId(oid, OID_SHA1_WITH_RSA) ||
      IsObjectId(oid, OID_MD5_WITH_RSA) || IsObjectId(oid, OID_SHA256_WITH_RSA) ||
      IsObjectId(oid, OID_SHA384_WITH_RSA) || IsObjectId(oid, OID_SHA512_WITH_RSA))
    return true;
  // The reason is written only on refusal, so a caller may take an empty one to mean that the
  // algorithm passed.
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
// reason: " (certificates 2, 5 of the signature's do not read)".
std::string UnreadText(const std::vector<uint32_t>& unread, const char* pszWhose) {
  // Empty text lets callers append the result without a test.
  if (unread.empty()) return "";
  std::string str = unread.size() == 1 ? " (certificate " : " (certificates ";
  for (size_t i = 0; i < unread.size(); ++i)
    str += (i == 0 ? "" : ", ") + std::to_string(unread[i]);
  // One unread certificate numbered 3, with "the signature's", gives " (certificate 3 of the
  // signature's certificates does not read)".
  return str + " of " + pszWhose + " certificates " + (unread.size() == 1 ? "does" : "do") +
         " not read)";
}

std::string SignerText(const CertificateRecord& signer) {
  return "signer \"" + SubjectCommonNameText(signer) + "\"";
}

// The signing time of a modern signature: its verified timestamp's, else
// nNow. The timestamp's own signer is checked with the same rules as the
// file's signer, at the timestamp's time, for time stamping.
int64_t SigningTime(const SignedDataView& view, int64_t nNow, SignatureReport* pReport) {
  const TimestampResult result =
      CheckTimestamp(view.signer, [&](const TimestampView& timestamp, std::string* pstrReason) {
        std::vector<CertificateRecord> tokenCertificates;
        std::vector<uint32_t> unread;
        const uint8_t* pbCertificatesEnd = timestamp.pbCertificates + timestamp.cbCertificates;
        if (timestamp.pbCertificates != nullptr &&
            !ReadCertificateSet(timestamp.pbCertificates, pbCertificatesEnd, pbCertificatesEnd,
                                PROFILE_MODERN, &tokenCertificates, &unread)) {
          *pstrReason = "the timestamp token's certificates field does not read";
          return false;
        }
        // This flag ends here: a timestamp signer that is not supported shows in the report only
        // through the timestamp's reason text.
        bool bUnsupported = false;
        // A token without a certificates field is checked against the signature's own
        // certificates, and the unread list used for the reason must follow the same choice.
        if (VerifySignerInfoModern(
                timestamp.signer,
                timestamp.pbCertificates != nullptr ? tokenCertificates : view.Certificates,
                timestamp.nTime, OID_KP_TIME_STAMPING, sizeof OID_KP_TIME_STAMPING, pstrReason,
                &bUnsupported))
          return true;
        *pstrReason += UnreadText(timestamp.pbCertificates != nullptr ? unread
                                                                      : view.UnreadCertificates,
                                  timestamp.pbCertificates != nullptr ? "the timestamp token's"
                                                                      : "the signature's");
        return false;
      });
  if (pReport != nullptr) {
    pReport->bTimestamped = result.nStatus == TIMESTAMP_VERIFIED;
    pReport->strTimestamp = result.nStatus == TIMESTAMP_VERIFIED ? "verified"
                            : result.nStatus == TIMESTAMP_ABSENT ? "no timestamp"
                                                                 : result.strReason;
  }
  // A missing or refused timestamp does not fail the signature; it only moves the time at which
  // the chain is judged to nNow.
  return result.nStatus == TIMESTAMP_VERIFIED ? result.nTime : nNow;
}

// The signature is parsed and checked on a copy of its certificate-table
// entry, so the parse (which allocates) never runs on the mapped view; only
// the header read, the copy and the image digest read the view, each under
// the read guard.
int CheckSignedData(const uint8_t* pbView, uint32_t cbFile, uint32_t dwTable, Char16* pszName,
                    uint32_t cchName) {
  LoadRootStoresIfEmpty();

  uint32_t dwEntryEnd = 0;
  // Two outcomes are kept apart: a false return means the view faulted, while an end of 0 means
  // the header was read and refused.
  if (!CallGuarded(pbView, cbFile, &dwEntryEnd, CertificateEntryEnd, pbView, cbFile, dwTable))
    return VERIFY_UNREADABLE;
  if (dwEntryEnd == 0) return VERIFY_FAILED;

  // Cannot wrap, because CertificateEntryEnd refuses entries shorter than their header; an entry
  // of exactly that size gives 0.
  const uint32_t cbSignature = dwEntryEnd - dwTable - WIN_CERT_HEADER_SIZE;
  std::vector<uint8_t> signature;
  if (!CopyFromView(pbView, cbFile, pbView + dwTable + WIN_CERT_HEADER_SIZE, cbSignature, &signature))
    return VERIFY_UNREADABLE;

  // The parse gets raw pointers into signature, so the copy must stay alive until the signer's
  // name has been converted.
  SignedDataView view;
  if (!ParseSignedData(signature.data(), signature.data() + signature.size(), &view))
    return VERIFY_FAILED;
  const CertificateRecord* pSigner = nullptr;
  // The 0 passed as the current time is not read, since only the modern profile works out a
  // signing time.
  const int nVerdict = CheckImageSignature(ImageToCheck{pbView, cbFile, dwTable}, view,
                                           PROFILE_CLASSIC, 0, &pSigner, nullptr);
  if (nVerdict != VERIFY_OK) return nVerdict;
  // From here the file counts as verified; a name that cannot be delivered changes the answer only
  // to VERIFY_OK_NO_NAME.
  return ConvertSignerName(*pSigner, pszName, cchName);
}

}  // namespace

// An empty certificate list stands for "not loaded", so if neither store yields a root the next
// call tries both again.
void LoadRootStoresIfEmpty() {
  if (RootCertificates().empty()) {
    LoadRootStore(ROOT_STORE_KEY);
    LoadRootStore(AUTHROOT_STORE_KEY);
  }
}

// Follows a chain of links that must all hold: the signed content matches messageDigest, the
// attributes carrying it verify under the signer's key, that key's certificate leads to a trusted
// root, and the image hashes to the signed digest. *ppSigner is written only together with
// VERIFY_OK.
int CheckImageSignature(const ImageToCheck& image, const SignedDataView& view, SignProfile nProfile,
                        int64_t nNow, const CertificateRecord** ppSigner, SignatureReport* pReport) {
  const bool bModern = nProfile == PROFILE_MODERN;
  if (pReport != nullptr) pReport->strDigest = DigestName(view.nImageDigest);

  uint8_t digest[DIGEST_MAX_SIZE];
  // The digest kind also serves as its length in bytes: a kind of 32 needs at least 32 bytes of
  // messageDigest and compares 32. The length test must precede memcmp, or a short value would be
  // read past its end.
  if (!ComputeDigest(view.nContentDigest, view.pbIndirectContent, view.cbIndirectContent, digest) ||
      view.pbMessageDigest == nullptr || view.cbMessageDigest < view.nContentDigest ||
      std::memcmp(view.pbMessageDigest, digest, view.nContentDigest) != 0)
    return Failed(pReport, "the signed content's digest does not match its messageDigest");

  const CertificateRecord* pSigner = SelectSignerCertificate(view);
  if (pSigner == nullptr) return Failed(pReport, "no signer certificate among the certificates");
  if (pReport != nullptr) pReport->strSigner = SubjectCommonNameText(*pSigner);

  std::string strReason;
  // Algorithm and key type are tested before the RSA check, so that an unsupported signature is
  // not reported as one that fails to verify.
  if (bModern && !SignatureAlgorithmSupported(view.signer, &strReason))
    return Failed(pReport, SignerText(*pSigner) + ": " + strReason, true);
  if (bModern && !pSigner->bRsaKey)
    return Failed(pReport, SignerText(*pSigner) + ": key other than RSA (not supported)", true);

  // The digest buffer is reused: the content digest is finished with, and the attributes' digest
  // must last until VerifyRsaSignature has run.
  if (!DigestAuthenticatedAttributes(view.nSignerDigest, view.pbAuthAttrs, view.cbAuthAttrs,
                                     digest))
    return Failed(pReport, "the authenticated attributes cannot be digested");
  if (!VerifyRsaSignature(KeyOfCertificate(*pSigner), view.pbEncryptedDigest,
                          view.cbEncryptedDigest, view.nSignerDigest, digest))
    return Failed(pReport, SignerText(*pSigner) + ": the signature does not verify under its key");

  // The classic profile leaves the policy as constructed, with no reason or usage set here.
  ChainPolicy policy;
  bool bUnsupported = false;
  if (bModern) {
    policy.nProfile = PROFILE_MODERN;
    // This call also fills the report's timestamp fields, so they are present even when the chain
    // is refused afterwards.
    policy.nTime = SigningTime(view, nNow, pReport);
    policy.pbRequiredUsage = OID_KP_CODE_SIGNING;
    policy.cbRequiredUsage = sizeof OID_KP_CODE_SIGNING;
    policy.pstrReason = &strReason;
    policy.pbUnsupported = &bUnsupported;
    if (pReport != nullptr) pReport->nSigningTime = policy.nTime;
  }
  if (!ChainToTrustedRoot(view.Certificates, pSigner, policy))
    return Failed(pReport, "chain: " + strReason + UnreadText(view.UnreadCertificates, "the signature's"),
                  bUnsupported);

  bool bDigested = false;
  if (view.pbImageDigest == nullptr) return Failed(pReport, "no image digest");
  // A fault here outweighs the links already proved, and the report gets no reason for it.
  if (!CallGuarded(image.pbView, image.cbFile, &bDigested, ComputePeImageDigest, image.pbView,
                   image.cbFile, image.dwTable, view.nImageDigest, &digest[0]))
    return VERIFY_UNREADABLE;
  // bDigested is tested first because without a computed digest the buffer may still hold the
  // attributes' digest.
  if (!bDigested || std::memcmp(digest, view.pbImageDigest, view.nImageDigest) != 0)
    return Failed(pReport, std::string("the image's ") + DigestName(view.nImageDigest) +
                               " digest does not match the signed one (the file was changed)");
  *ppSigner = pSigner;
  return VERIFY_OK;
}

// Judges a signer alone, at a time and for a usage the caller chooses; no messageDigest or image
// is compared here. A false return always comes with a reason in *pstrReason.
bool VerifySignerInfoModern(const SignerInfoView& signer,
                            const std::vector<CertificateRecord>& certificates, int64_t nTime,
                            const uint8_t* pbRequiredUsage, uint32_t cbRequiredUsage,
                            std::string* pstrReason, bool* pbUnsupported) {
  *pbUnsupported = false;
  const CertificateRecord* pSigner = FindSignerCertificate(signer, certificates);
  if (pSigner == nullptr) {
    *pstrReason = "its signer's certificate is not among the certificates";
    return false;
  }
  std::string strReason;
  // An empty strReason after this test means that the algorithm passed and the key type was
  // refused.
  if (!SignatureAlgorithmSupported(signer, &strReason) || !pSigner->bRsaKey) {
    *pstrReason = SignerText(*pSigner) + ": " +
                  (strReason.empty() ? "key other than RSA (not supported)" : strReason);
    *pbUnsupported = true;
    return false;
  }
  const DigestKind nDigest = ModernDigestKindOfObjectId(signer.digestAlgorithm);
  uint8_t digest[DIGEST_MAX_SIZE];
  // One false result covers both missing attributes and an unusable digest, so the kind is looked
  // at again to set the unsupported flag.
  if (!DigestAuthenticatedAttributes(nDigest, signer.pbAuthAttrs, signer.cbAuthAttrs, digest)) {
    *pstrReason = SignerText(*pSigner) + ": no authenticated attributes, or an unknown digest";
    *pbUnsupported = nDigest == DIGEST_NONE;
    return false;
  }
  if (!VerifyRsaSignature(KeyOfCertificate(*pSigner), signer.pbEncryptedDigest,
                          signer.cbEncryptedDigest, nDigest, digest)) {
    *pstrReason = SignerText(*pSigner) + ": the signature does not verify under its key";
    return false;
  }
  ChainPolicy policy;
  policy.nProfile = PROFILE_MODERN;
  policy.nTime = nTime;
  policy.pbRequiredUsage = pbRequiredUsage;
  policy.cbRequiredUsage = cbRequiredUsage;
  policy.pstrReason = &strReason;
  policy.pbUnsupported = pbUnsupported;
  // Unread certificates are not mentioned here, as this function is not given their list;
  // SigningTime appends them.
  if (!ChainToTrustedRoot(certificates, pSigner, policy)) {
    *pstrReason = "chain: " + strReason;
    return false;
  }
  return true;
}

int VerifySignedData(const uint8_t* pbView, uint32_t cbFile, uint32_t dwTable, Char16* pszName,
                     uint32_t cchName) {
  if (pbView == nullptr) return VERIFY_FAILED;
  // Running out of memory for the copy or the certificate list is one more
  // failure.
  try {
    return CheckSignedData(pbView, cbFile, dwTable, pszName, cchName);
  } catch (const std::bad_alloc&) {
    // Running short during the name conversion does not end here: ConvertSignerName catches that
    // itself, so a verified file stays verified.
    return VERIFY_FAILED;
  }
}
