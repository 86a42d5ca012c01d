#include "sign/pkcs7/chain_checks.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "sign/digest/digest_stream.h"
#include "sign/pkcs7/der_time.h"
#include "sign/pkcs7/object_ids.h"
#include "sign/pkcs7/root_store.h"
#include "sign/pkcs7/rsa_signature.h"

bool SpansMatch(const uint8_t* pbA, uint32_t cbA, const uint8_t* pbB, uint32_t cbB) {
  return pbA != nullptr && pbB != nullptr && cbA == cbB && std::memcmp(pbA, pbB, cbA) == 0;
}

namespace {

bool SpanMatchesBytes(const uint8_t* pb, uint32_t cb, const std::vector<uint8_t>& bytes) {
  return pb != nullptr && cb == bytes.size() && std::memcmp(pb, bytes.data(), cb) == 0;
}

std::string DateText(int64_t nTime) {
  char sz[40];
  if (!FormatUtcTime(nTime, sz, sizeof sz)) return std::to_string(nTime);
  return sz;
}

// True when the content of an extended key usage list names the purpose
// (or any purpose).
bool UsageAllows(const CertificateRecord& c, const uint8_t* pbUsage, uint32_t cbUsage) {
  DerCursor cursor(c.pbExtKeyUsage, c.pbExtKeyUsage + c.cbExtKeyUsage);
  DerElement oid;
  while (cursor.Skip(DER_TAG_OID, &oid)) {
    if (SpansMatch(oid.pbContent, oid.cbContent, pbUsage, cbUsage)) return true;
    if (IsObjectId(oid, OID_ANY_EXT_KEY_USAGE)) return true;
  }
  return false;
}

}  // namespace

bool ThumbprintIsTrusted(const CertificateRecord& c) {
  uint8_t thumb[DIGEST_SHA1];
  if (c.pbEncoded == nullptr || !ComputeDigest(DIGEST_SHA1, c.pbEncoded, c.cbEncoded, thumb))
    return false;
  char szHex[2 * DIGEST_SHA1 + 1];
  for (uint32_t i = 0; i < DIGEST_SHA1; ++i) std::snprintf(szHex + 2 * i, 3, "%02X", thumb[i]);
  for (const std::string& name : RootThumbprints()) {
    if (name == szHex) return true;
  }
  return false;
}

bool StoredRootVerifies(const CertificateRecord& c, const ChainPolicy& policy) {
  for (const RootCertificate& root : RootCertificates()) {
    bool bNamed = SpanMatchesBytes(c.pbIssuerName, c.cbIssuerName, root.IssuerName) ||
                  SpanMatchesBytes(c.pbAuthoritySerial, c.cbAuthoritySerial, root.SerialNumber);
    if (!bNamed) continue;
    if (policy.pnSignatureChecks != nullptr) ++*policy.pnSignatureChecks;
    if (VerifyCertificateSignature(c, KeyOfRoot(root), policy.nProfile)) return true;
  }
  return false;
}

bool LinkVerifies(const CertificateRecord& c, const CertificateRecord& issuer,
                  const ChainPolicy& policy) {
  if (policy.pnSignatureChecks != nullptr) ++*policy.pnSignatureChecks;
  return VerifyCertificateSignature(c, KeyOfCertificate(issuer), policy.nProfile);
}

std::string QuotedCertificate(const CertificateRecord& c) {
  const std::string strName = SubjectCommonNameText(c);
  return "certificate \"" + (strName.empty() ? std::string("(no common name)") : strName) + "\"";
}

bool ChainFail(const ChainPolicy& policy, const std::string& strReason, bool bUnsupported) {
  if (policy.pstrReason != nullptr) *policy.pstrReason = strReason;
  if (policy.pbUnsupported != nullptr) *policy.pbUnsupported = bUnsupported;
  return false;
}

// The modern profile's checks of one certificate of the chain.
bool ModernCertificateHolds(const CertificateRecord& c, bool bSigner, const ChainPolicy& policy) {
  if (!c.bValidity) return ChainFail(policy, QuotedCertificate(c) + ": its validity period does not read");
  if (policy.nTime < c.nNotBefore)
    return ChainFail(policy, QuotedCertificate(c) + " is not valid before " + DateText(c.nNotBefore) +
                            " (checked at " + DateText(policy.nTime) + ")");
  if (policy.nTime > c.nNotAfter)
    return ChainFail(policy, QuotedCertificate(c) + " expired " + DateText(c.nNotAfter) + " (checked at " +
                            DateText(policy.nTime) + ")");
  if (bSigner && policy.pbRequiredUsage != nullptr && c.pbExtKeyUsage != nullptr &&
      !UsageAllows(c, policy.pbRequiredUsage, policy.cbRequiredUsage)) {
    return ChainFail(policy, QuotedCertificate(c) + ": its extended key usage does not allow " +
                            (IsObjectIdBytes(policy.pbRequiredUsage, policy.cbRequiredUsage,
                                             OID_KP_TIME_STAMPING)
                                 ? "time stamping"
                                 : "code signing"));
  }
  return true;
}

// Issuer and subject Name are the same bytes.
bool IsSelfIssuedName(const CertificateRecord& c) {
  return SpansMatch(c.pbIssuerName, c.cbIssuerName, c.pbSubjectName, c.cbSubjectName);
}

// Whether c may issue the certificate below it in the chain, nBelow being
// the number of certificates between c and the signer that are not
// self-issued. A version 3 issuer must be a certification authority by its
// basic constraints, allow certificate signing where it has a key usage, and
// keep to its path length. A version 1 or 2 certificate carries no
// extensions: it may issue only when it is self-issued, a root's own copy
// (old roots are version 1); a version 1 intermediate may not. Roots of the
// stores are trust anchors and never come here.
bool MayIssue(const CertificateRecord& c, const CertificateRecord& issued, uint32_t nBelow,
              const ChainPolicy& policy) {
  const std::string strCannot = QuotedCertificate(c) + " may not issue " + QuotedCertificate(issued) + ": ";
  if (c.nVersion < 3) {
    if (IsSelfIssuedName(c)) return true;
    return ChainFail(policy, strCannot + "a version " + std::to_string(c.nVersion) +
                            " certificate that is not self-issued is no certification authority");
  }
  if (!c.bBasicConstraints)
    return ChainFail(policy, strCannot + "it has no basic constraints, so it is no certification authority");
  if (!c.bCertificateAuthority)
    return ChainFail(policy, strCannot + "its basic constraints say it is no certification authority");
  if (c.bKeyUsage && !c.bKeyCertSign)
    return ChainFail(policy, strCannot + "its key usage does not allow certificate signing");
  if (c.nPathLength >= 0 && nBelow > static_cast<uint32_t>(c.nPathLength))
    return ChainFail(policy, strCannot + "its path length constraint allows " +
                            std::to_string(c.nPathLength) +
                            " certification authorities below it, and there are " +
                            std::to_string(nBelow));
  return true;
}

// Why c does not verify under its issuer's key, in words.
bool LinkFails(const CertificateRecord& c, const CertificateRecord& issuer,
               const ChainPolicy& policy) {
  if (!issuer.bRsaKey)
    return ChainFail(policy, QuotedCertificate(issuer) + " has a key other than RSA (not supported)", true);
  if (c.nModernSignatureDigest == DIGEST_NONE) {
    DerElement oid;
    oid.pbContent = c.pbSignatureOid;
    oid.cbContent = c.cbSignatureOid;
    const bool bKnownOther = c.pbSignatureOid != nullptr &&
                             (IsObjectId(oid, OID_RSA_PSS) || IsEcdsaSignatureOid(oid));
    return ChainFail(policy, QuotedCertificate(c) + ": its signature algorithm is not supported" +
                            (bKnownOther ? (IsObjectId(oid, OID_RSA_PSS) ? " (RSA-PSS)" : " (ECDSA)")
                                         : ""),
                true);
  }
  return ChainFail(policy, QuotedCertificate(c) + ": its signature does not verify under the key of " +
                          QuotedCertificate(issuer));
}

