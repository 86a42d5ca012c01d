#include "sign/pkcs7/path_search.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "sign/pkcs7/chain_checks.h"
#include "sign/pkcs7/name_constraints.h"

namespace {

bool SameEncoding(const CertificateRecord& a, const CertificateRecord& b) {
  return &a == &b || SpansMatch(a.pbEncoded, a.cbEncoded, b.pbEncoded, b.cbEncoded);
}

// I may have issued C by name, and by key identifier where both have one.
bool IsCandidateIssuer(const CertificateRecord& c, const CertificateRecord& issuer) {
  if (!SpansMatch(c.pbIssuerName, c.cbIssuerName, issuer.pbSubjectName, issuer.cbSubjectName))
    return false;
  if (c.pbAuthorityKeyId == nullptr || issuer.pbSubjectKeyId == nullptr) return true;
  return SpansMatch(c.pbAuthorityKeyId, c.cbAuthorityKeyId, issuer.pbSubjectKeyId,
                    issuer.cbSubjectKeyId);
}

class CPathSearch {
 public:
  CPathSearch(const std::vector<CertificateRecord>& certificates, const ChainPolicy& policy)
      : m_certificates(certificates), m_outer(policy), m_policy(policy) {
    // The checks write their reasons here, one attempt at a time.
    m_policy.pstrReason = &m_strReason;
    m_policy.pbUnsupported = &m_bUnsupported;
    m_policy.pnSignatureChecks = &m_nChecks;
  }

  bool Run(const CertificateRecord* pSigner) {
    m_path.push_back(pSigner);
    if (!ModernCertificateHolds(*pSigner, true, m_policy)) return Report(m_strReason, false);
    if (ThumbprintIsTrusted(*pSigner)) return true;
    if (pSigner->bUnknownCritical)
      return Report(QuotedCertificate(*pSigner) +
                        " has an extension marked critical that this check does not process",
                    false);
    return Extend() || ReportSearch();
  }

  uint32_t SignatureChecks() const { return m_nChecks; }

 private:
  // The path ends at its last certificate, which holds and is linked.
  bool Extend() {
    const CertificateRecord& current = *m_path.back();
    if (ThumbprintIsTrusted(current) || StoredRootVerifies(current, m_policy)) return true;
    if (m_path.size() >= PATH_MAX_CERTIFICATES) {
      return Note(QuotedCertificate(current) + ": no trusted root within " +
                  std::to_string(PATH_MAX_CERTIFICATES) + " certificates of the signer");
    }
    std::vector<const CertificateRecord*> tried;
    bool bAnyCandidate = false;
    for (const CertificateRecord& candidate : m_certificates) {
      // A self-signed certificate that no store trusts has no issuer.
      if (!IsCandidateIssuer(current, candidate) || SameEncoding(current, candidate)) continue;
      bAnyCandidate = true;
      if (++m_nCandidates > PATH_MAX_CANDIDATES || m_nChecks >= PATH_MAX_SIGNATURE_CHECKS) {
        m_bGaveUp = true;
        return false;
      }
      // A copy of a certificate already tried here, or already in the
      // path, leads nowhere new.
      auto same = [&](const CertificateRecord* p) { return SameEncoding(*p, candidate); };
      if (std::any_of(tried.begin(), tried.end(), same)) continue;
      tried.push_back(&candidate);
      if (std::any_of(m_path.begin(), m_path.end(), same)) {
        Note(QuotedCertificate(candidate) +
                 " would stand twice in the path (certificates that issue each other)",
             &candidate);
        continue;
      }
      if (!Admits(candidate)) {
        Note(m_strReason, &candidate);
        continue;
      }
      if (!LinkVerifies(current, candidate, m_policy)) {
        LinkFails(current, candidate, m_policy);
        Note(m_strReason, &candidate, m_bUnsupported);
        continue;
      }
      m_path.push_back(&candidate);
      if (Extend()) return true;
      m_path.pop_back();
      if (m_bGaveUp) return false;
    }
    if (!bAnyCandidate)
      Note(QuotedCertificate(current) + ": no trusted root and no issuer among the certificates");
    return false;
  }

  // The checks of a candidate issuer before any signature is computed.
  bool Admits(const CertificateRecord& issuer) {
    if (!ModernCertificateHolds(issuer, false, m_policy)) return false;
    // A certificate the stores trust is an anchor: its extensions bind nothing.
    if (ThumbprintIsTrusted(issuer)) return true;
    if (issuer.bUnknownCritical)
      return ChainFail(m_policy, QuotedCertificate(issuer) + " has an extension marked critical " +
                                     "that this check does not process");
    uint32_t nBelow = 0;  // between the issuer and the signer, not self-issued
    for (size_t i = 1; i < m_path.size(); ++i) {
      if (!IsSelfIssuedName(*m_path[i])) ++nBelow;
    }
    if (!MayIssue(issuer, *m_path.back(), nBelow, m_policy)) return false;
    std::string strWhy;
    if (!NameConstraintsUsable(issuer, &strWhy))
      return ChainFail(m_policy, QuotedCertificate(issuer) + " may not be used: " + strWhy);
    // Its subtrees bind the signer and every certificate between that is
    // not self-issued.
    for (size_t i = 0; i < m_path.size(); ++i) {
      if (i != 0 && IsSelfIssuedName(*m_path[i])) continue;
      if (!NameAllowedBy(issuer, *m_path[i], &strWhy))
        return ChainFail(m_policy, QuotedCertificate(*m_path[i]) +
                                       " violates the name constraints of " +
                                       QuotedCertificate(issuer) + ": " + strWhy);
    }
    return true;
  }

  // Records why the path (with pLast on top, when given) failed; the
  // longest such path is the one the reason names. Always false.
  bool Note(const std::string& strWhy, const CertificateRecord* pLast = nullptr,
            bool bUnsupported = false) {
    ++m_nFailures;
    const size_t nLength = m_path.size() + (pLast != nullptr ? 1 : 0);
    if (m_closest.empty() || nLength > m_closest.size()) {
      m_closest = m_path;
      if (pLast != nullptr) m_closest.push_back(pLast);
      m_strClosest = strWhy;
      m_bClosestUnsupported = bUnsupported;
    }
    return false;
  }

  // The search's reason: with one path tried, its own reason; with more,
  // the closest and its reason. Always false.
  bool ReportSearch() const {
    if (m_bGaveUp)
      return Report("gave up after " + std::to_string(m_nChecks) + " signatures and " +
                        std::to_string(m_nCandidates - 1) + " candidate issuers; the closest path: " +
                        PathText() + ": " + m_strClosest,
                    false);
    if (m_nFailures > 1)
      return Report("no path to a trusted root (" + std::to_string(m_nFailures) +
                        " tried); the closest: " + PathText() + ": " + m_strClosest,
                    false);
    return Report(m_strClosest, m_bClosestUnsupported);
  }

  std::string PathText() const {
    std::string str;
    for (const CertificateRecord* p : m_closest)
      str += (str.empty() ? "\"" : " < \"") + SubjectCommonNameText(*p) + "\"";
    return str.empty() ? "none" : str;
  }

  // Hands a reason to the caller's policy. Always false.
  bool Report(const std::string& strReason, bool bUnsupported) const {
    if (m_outer.pstrReason != nullptr) *m_outer.pstrReason = strReason;
    if (m_outer.pbUnsupported != nullptr) *m_outer.pbUnsupported = bUnsupported;
    return false;
  }

  const std::vector<CertificateRecord>& m_certificates;
  const ChainPolicy m_outer;  // the caller's, where the outcome goes
  ChainPolicy m_policy;       // the same rules, reasons kept here
  std::string m_strReason;
  bool m_bUnsupported = false;
  uint32_t m_nChecks = 0;
  std::vector<const CertificateRecord*> m_path;
  std::vector<const CertificateRecord*> m_closest;
  std::string m_strClosest;
  bool m_bClosestUnsupported = false;
  uint32_t m_nCandidates = 0;
  uint32_t m_nFailures = 0;
  bool m_bGaveUp = false;
};

}  // namespace

bool SearchPathToRoot(const std::vector<CertificateRecord>& certificates,
                      const CertificateRecord* pSigner, const ChainPolicy& policy) {
  CPathSearch search(certificates, policy);
  const bool bFound = search.Run(pSigner);
  if (policy.pnSignatureChecks != nullptr) *policy.pnSignatureChecks += search.SignatureChecks();
  return bFound;
}
