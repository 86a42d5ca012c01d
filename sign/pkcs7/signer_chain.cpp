#include "sign/pkcs7/signer_chain.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "sign/pkcs7/der_time.h"
#include "sign/pkcs7/object_ids.h"
#include "sign/pkcs7/root_store.h"
#include "sign/digest/digest_stream.h"
#include "sign/pkcs7/rsa_signature.h"

namespace {

bool SpansMatch(const uint8_t* pbA, uint32_t cbA, const uint8_t* pbB, uint32_t cbB) {
  return pbA != nullptr && pbB != nullptr && cbA == cbB && std::memcmp(pbA, pbB, cbA) == 0;
}

bool SpanMatchesBytes(const uint8_t* pb, uint32_t cb, const std::vector<uint8_t>& bytes) {
  return pb != nullptr && cb == bytes.size() && std::memcmp(pb, bytes.data(), cb) == 0;
}

// C's issuer common name names I's subject.
bool IssuerNameMatches(const CertificateRecord& subject, const CertificateRecord& issuer) {
  return SpansMatch(subject.pbIssuerCN, subject.cbIssuerCN, issuer.pbSubjectCN, issuer.cbSubjectCN) &&
         subject.dwIssuerCNTag == issuer.dwSubjectCNTag;
}

bool IsSelfIssued(const CertificateRecord& c) {
  if (c.pbIssuerCN != nullptr && c.pbSubjectCN != nullptr && c.dwIssuerCNTag == c.dwSubjectCNTag &&
      c.cbIssuerCN == c.cbSubjectCN)
    return std::memcmp(c.pbIssuerCN, c.pbSubjectCN, c.cbIssuerCN) == 0;
  if (c.pbAuthorityKeyId != nullptr && c.pbSubjectKeyId != nullptr &&
      c.cbAuthorityKeyId == c.cbSubjectKeyId)
    return std::memcmp(c.pbAuthorityKeyId, c.pbSubjectKeyId, c.cbAuthorityKeyId) == 0;
  return SpansMatch(c.pbAuthoritySerial, c.cbAuthoritySerial, c.pbSerialNumber, c.cbSerialNumber);
}

// Index in the working list of the chain's start, or -1.
int FindChainStart(const std::vector<const CertificateRecord*>& work) {
  for (size_t i = 0; i < work.size(); ++i) {
    if (work[i]->pbSubjectCN != nullptr && IsSelfIssued(*work[i])) return static_cast<int>(i);
  }
  for (size_t v = 0; v < work.size(); ++v) {
    if (work[v]->pbSubjectCN == nullptr) continue;
    for (size_t w = 0; w < work.size(); ++w) {
      if (w != v && SpansMatch(work[v]->pbSubjectKeyId, work[v]->cbSubjectKeyId,
                               work[w]->pbAuthorityKeyId, work[w]->cbAuthorityKeyId))
        return static_cast<int>(v);
    }
  }
  return -1;
}

const CertificateRecord* SelectByChain(const SignedDataView& view) {
  std::vector<const CertificateRecord*> work;
  for (const CertificateRecord& c : view.Certificates) work.push_back(&c);
  int nStart = FindChainStart(work);
  if (nStart < 0) return nullptr;
  const CertificateRecord* pLast = work[nStart];
  work.erase(work.begin() + nStart);
  for (;;) {
    auto it = std::find_if(work.begin(), work.end(), [&](const CertificateRecord* c) {
      return c->pbSubjectCN != nullptr && IssuerNameMatches(*c, *pLast);
    });
    if (it == work.end()) return pLast;
    pLast = *it;
    work.erase(it);
  }
}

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

bool StoredRootVerifies(const CertificateRecord& c, SignProfile nProfile) {
  for (const RootCertificate& root : RootCertificates()) {
    bool bNamed = SpanMatchesBytes(c.pbIssuerName, c.cbIssuerName, root.IssuerName) ||
                  SpanMatchesBytes(c.pbAuthoritySerial, c.cbAuthoritySerial, root.SerialNumber);
    if (bNamed && VerifyCertificateSignature(c, KeyOfRoot(root), nProfile)) return true;
  }
  return false;
}

std::string Quoted(const CertificateRecord& c) {
  const std::string strName = SubjectCommonNameText(c);
  return "certificate \"" + (strName.empty() ? std::string("(no common name)") : strName) + "\"";
}

std::string DateText(int64_t nTime) {
  char sz[40];
  if (!FormatUtcTime(nTime, sz, sizeof sz)) return std::to_string(nTime);
  return sz;
}

bool Fail(const ChainPolicy& policy, const std::string& strReason, bool bUnsupported = false) {
  if (policy.pstrReason != nullptr) *policy.pstrReason = strReason;
  if (policy.pbUnsupported != nullptr) *policy.pbUnsupported = bUnsupported;
  return false;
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

// The modern profile's checks of one certificate of the chain.
bool ModernCertificateHolds(const CertificateRecord& c, bool bSigner, const ChainPolicy& policy) {
  if (!c.bValidity) return Fail(policy, Quoted(c) + ": its validity period does not read");
  if (policy.nTime < c.nNotBefore)
    return Fail(policy, Quoted(c) + " is not valid before " + DateText(c.nNotBefore) +
                            " (checked at " + DateText(policy.nTime) + ")");
  if (policy.nTime > c.nNotAfter)
    return Fail(policy, Quoted(c) + " expired " + DateText(c.nNotAfter) + " (checked at " +
                            DateText(policy.nTime) + ")");
  if (bSigner && policy.pbRequiredUsage != nullptr && c.pbExtKeyUsage != nullptr &&
      !UsageAllows(c, policy.pbRequiredUsage, policy.cbRequiredUsage)) {
    return Fail(policy, Quoted(c) + ": its extended key usage does not allow " +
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
  const std::string strCannot = Quoted(c) + " may not issue " + Quoted(issued) + ": ";
  if (c.nVersion < 3) {
    if (IsSelfIssuedName(c)) return true;
    return Fail(policy, strCannot + "a version " + std::to_string(c.nVersion) +
                            " certificate that is not self-issued is no certification authority");
  }
  if (!c.bBasicConstraints)
    return Fail(policy, strCannot + "it has no basic constraints, so it is no certification authority");
  if (!c.bCertificateAuthority)
    return Fail(policy, strCannot + "its basic constraints say it is no certification authority");
  if (c.bKeyUsage && !c.bKeyCertSign)
    return Fail(policy, strCannot + "its key usage does not allow certificate signing");
  if (c.nPathLength >= 0 && nBelow > static_cast<uint32_t>(c.nPathLength))
    return Fail(policy, strCannot + "its path length constraint allows " +
                            std::to_string(c.nPathLength) +
                            " certification authorities below it, and there are " +
                            std::to_string(nBelow));
  return true;
}

// Why c does not verify under its issuer's key, in words.
bool LinkFails(const CertificateRecord& c, const CertificateRecord& issuer,
               const ChainPolicy& policy) {
  if (!issuer.bRsaKey)
    return Fail(policy, Quoted(issuer) + " has a key other than RSA (not supported)", true);
  if (c.nModernSignatureDigest == DIGEST_NONE) {
    DerElement oid;
    oid.pbContent = c.pbSignatureOid;
    oid.cbContent = c.cbSignatureOid;
    const bool bKnownOther = c.pbSignatureOid != nullptr &&
                             (IsObjectId(oid, OID_RSA_PSS) || IsEcdsaSignatureOid(oid));
    return Fail(policy, Quoted(c) + ": its signature algorithm is not supported" +
                            (bKnownOther ? (IsObjectId(oid, OID_RSA_PSS) ? " (RSA-PSS)" : " (ECDSA)")
                                         : ""),
                true);
  }
  return Fail(policy, Quoted(c) + ": its signature does not verify under the key of " +
                          Quoted(issuer));
}

bool WalkChain(const std::vector<CertificateRecord>& certificates, const CertificateRecord* pSigner,
               const ChainPolicy& policy) {
  const bool bModern = policy.nProfile == PROFILE_MODERN;
  std::vector<const CertificateRecord*> chain{pSigner};
  const CertificateRecord* pCurrent = pSigner;
  uint32_t nBelow = 0;  // certificates between pCurrent and the signer, not self-issued
  for (;;) {
    if (bModern && !ModernCertificateHolds(*pCurrent, pCurrent == pSigner, policy)) return false;
    if (ThumbprintIsTrusted(*pCurrent)) return true;
    // A trusted certificate above is an anchor, whose extensions bind
    // nothing; any other may not be used with one it cannot process.
    if (pCurrent->bUnknownCritical)
      return Fail(policy, Quoted(*pCurrent) +
                              " has an extension marked critical that this check does not process");
    if (pCurrent != pSigner) {
      if (!MayIssue(*pCurrent, *chain[chain.size() - 2], nBelow, policy)) return false;
      if (!IsSelfIssuedName(*pCurrent)) ++nBelow;
    }
    if (StoredRootVerifies(*pCurrent, policy.nProfile)) return true;
    auto notInChain = [&](const CertificateRecord& c) {
      return std::find(chain.begin(), chain.end(), &c) == chain.end();
    };
    const CertificateRecord* pIssuer = nullptr;
    for (const CertificateRecord& c : certificates) {
      if (notInChain(c) && SpansMatch(c.pbSubjectKeyId, c.cbSubjectKeyId,
                                      pCurrent->pbAuthorityKeyId, pCurrent->cbAuthorityKeyId)) {
        pIssuer = &c;
        break;
      }
    }
    if (pIssuer == nullptr) {
      for (const CertificateRecord& c : certificates) {
        if (notInChain(c) && IssuerNameMatches(*pCurrent, c)) {
          pIssuer = &c;
          break;
        }
      }
    }
    if (pIssuer == nullptr)
      return Fail(policy, Quoted(*pCurrent) + ": no trusted root and no issuer among the certificates");
    if (!VerifyCertificateSignature(*pCurrent, KeyOfCertificate(*pIssuer), policy.nProfile))
      return bModern ? LinkFails(*pCurrent, *pIssuer, policy) : false;
    chain.push_back(pIssuer);
    pCurrent = pIssuer;
  }
}

}  // namespace

const CertificateRecord* SelectSignerCertificate(const SignedDataView& view) {
  for (const CertificateRecord& c : view.Certificates) {
    if (c.pbSubjectCN != nullptr &&
        SpansMatch(c.pbSerialNumber, c.cbSerialNumber, view.pbSignerSerial, view.cbSignerSerial))
      return &c;
  }
  try {
    return SelectByChain(view);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

const CertificateRecord* FindSignerCertificate(const SignerInfoView& signer,
                                               const std::vector<CertificateRecord>& certificates) {
  for (const CertificateRecord& c : certificates) {
    if (SpansMatch(c.pbSerialNumber, c.cbSerialNumber, signer.pbSerial, signer.cbSerial) &&
        SpansMatch(c.pbIssuerName, c.cbIssuerName, signer.pbIssuerName, signer.cbIssuerName))
      return &c;
    if (SpansMatch(c.pbSubjectKeyId, c.cbSubjectKeyId, signer.pbSubjectKeyId, signer.cbSubjectKeyId))
      return &c;
  }
  return nullptr;
}

bool ChainToTrustedRoot(const SignedDataView& view, const CertificateRecord* pSigner) {
  return ChainToTrustedRoot(view.Certificates, pSigner, ChainPolicy{});
}

bool ChainToTrustedRoot(const std::vector<CertificateRecord>& certificates,
                        const CertificateRecord* pSigner, const ChainPolicy& policy) {
  if (pSigner == nullptr) return Fail(policy, "no signer certificate");
  try {
    return WalkChain(certificates, pSigner, policy);
  } catch (const std::bad_alloc&) {
    return Fail(policy, "out of memory");
  }
}
