/*
 * Picks the signer's certificate out of a parsed signature and decides whether it leads up to a
 * root the machine trusts. Selection goes by serial number first and otherwise runs down the list
 * from issuer to subject; the trust check runs the other way, from the signer up, in WalkChain or,
 * for the modern profile, in SearchPathToRoot. The certificates returned are pointers into the
 * caller's list and last only as long as it stays alive and unchanged. Running out of memory
 * counts as no certificate or no trust, except in FindSignerCertificates, which lets the exception
 * out.
 */
#include "sign/pkcs7/signer_chain.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "sign/pkcs7/chain_checks.h"
#include "sign/pkcs7/path_search.h"
#include "sign/pkcs7/rsa_signature.h"

namespace {

// C's issuer common name names I's subject.
bool IssuerNameMatches(const CertificateRecord& subject, const CertificateRecord& issuer) {
  return SpansMatch(subject.pbIssuerCN, subject.cbIssuerCN, issuer.pbSubjectCN, issuer.cbSubjectCN) &&
         subject.dwIssuerCNTag == issuer.dwSubjectCNTag;
}

// The first pair that can be compared decides, for yes or no. Common names with the same tag and
// length settle it; if one is absent or the tag or length differs, the key identifiers are tried
// in the same way, and last the authority serial against the certificate's own.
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
      // Skipping w == v keeps a certificate that names its own key as authority from qualifying by
      // itself.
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
  // The start must leave the list, or a self-issued one would be found again as its own subject.
  // Each later round also removes one entry, so the loop ends.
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

// The classic walk: from the signer upward, at each step the first
// certificate of the list that names the current one's issuer (by key
// identifier, else by common name) and is not yet in the chain.
bool WalkChain(const std::vector<CertificateRecord>& certificates, const CertificateRecord* pSigner,
               const ChainPolicy& policy) {
  std::vector<const CertificateRecord*> chain{pSigner};
  const CertificateRecord* pCurrent = pSigner;
  uint32_t nBelow = 0;  // certificates between pCurrent and the signer, not self-issued
  for (;;) {
    // Trust is asked before anything else, so a certificate trusted by thumbprint is accepted
    // without the extension and issuer checks below.
    if (ThumbprintIsTrusted(*pCurrent)) return true;
    // A trusted certificate above is an anchor, whose extensions bind
    // nothing; any other may not be used with one it cannot process (name
    // constraints included: this walk applies none).
    if (pCurrent->bUnknownCritical || pCurrent->bNameConstraintsCritical)
      return ChainFail(policy, QuotedCertificate(*pCurrent) +
                                   " has an extension marked critical that this check does not process");
    if (pCurrent != pSigner) {
      // pCurrent is the chain's last entry, so size() - 2 is the certificate it issued. nBelow
      // grows only after the check and so never counts pCurrent itself: with signer, A and B, A is
      // checked with 0 and B with 1, unless A is self-issued.
      if (!MayIssue(*pCurrent, *chain[chain.size() - 2], nBelow, policy)) return false;
      if (!IsSelfIssuedName(*pCurrent)) ++nBelow;
    }
    if (StoredRootVerifies(*pCurrent, policy)) return true;
    // Compares addresses, not contents, so a second copy of a certificate counts as another one.
    // No entry is used twice, which bounds the walk even when certificates name each other in a
    // circle.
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
      return ChainFail(policy, QuotedCertificate(*pCurrent) +
                                   ": no trusted root and no issuer among the certificates");
    // A link that does not verify ends the walk; no other candidate for the issuer is tried.
    if (!LinkVerifies(*pCurrent, *pIssuer, policy)) return false;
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

std::vector<const CertificateRecord*> FindSignerCertificates(
    const SignerInfoView& signer, const std::vector<CertificateRecord>& certificates) {
  std::vector<const CertificateRecord*> found;
  for (const CertificateRecord& c : certificates) {
    // Issuer name and serial must match together, while a key identifier is enough alone.
    if ((SpansMatch(c.pbSerialNumber, c.cbSerialNumber, signer.pbSerial, signer.cbSerial) &&
         SpansMatch(c.pbIssuerName, c.cbIssuerName, signer.pbIssuerName, signer.cbIssuerName)) ||
        SpansMatch(c.pbSubjectKeyId, c.cbSubjectKeyId, signer.pbSubjectKeyId, signer.cbSubjectKeyId))
      found.push_back(&c);
  }
  return found;
}

bool ChainToTrustedRoot(const SignedDataView& view, const CertificateRecord* pSigner) {
  // A default policy means the classic profile, with no reason text and no required usage.
  return ChainToTrustedRoot(view.Certificates, pSigner, ChainPolicy{});
}

bool ChainToTrustedRoot(const std::vector<CertificateRecord>& certificates,
                        const CertificateRecord* pSigner, const ChainPolicy& policy) {
  if (pSigner == nullptr) return ChainFail(policy, "no signer certificate");
  try {
    if (policy.nProfile == PROFILE_MODERN) return SearchPathToRoot(certificates, pSigner, policy);
    return WalkChain(certificates, pSigner, policy);
  } catch (const std::bad_alloc&) {
    return ChainFail(policy, "out of memory");
  }
}
