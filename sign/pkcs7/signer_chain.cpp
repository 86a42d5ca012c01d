#include "sign/pkcs7/signer_chain.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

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

bool StoredRootVerifies(const CertificateRecord& c) {
  for (const RootCertificate& root : RootCertificates()) {
    bool bNamed = SpanMatchesBytes(c.pbIssuerName, c.cbIssuerName, root.IssuerName) ||
                  SpanMatchesBytes(c.pbAuthoritySerial, c.cbAuthoritySerial, root.SerialNumber);
    if (bNamed && VerifyCertificateSignature(c, KeyOfRoot(root))) return true;
  }
  return false;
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

bool ChainToTrustedRoot(const SignedDataView& view, const CertificateRecord* pSigner) {
  if (pSigner == nullptr) return false;
  try {
    std::vector<const CertificateRecord*> chain{pSigner};
    const CertificateRecord* pCurrent = pSigner;
    for (;;) {
      if (ThumbprintIsTrusted(*pCurrent)) return true;
      if (StoredRootVerifies(*pCurrent)) return true;
      auto notInChain = [&](const CertificateRecord& c) {
        return std::find(chain.begin(), chain.end(), &c) == chain.end();
      };
      const CertificateRecord* pIssuer = nullptr;
      for (const CertificateRecord& c : view.Certificates) {
        if (notInChain(c) && SpansMatch(c.pbSubjectKeyId, c.cbSubjectKeyId,
                                        pCurrent->pbAuthorityKeyId, pCurrent->cbAuthorityKeyId)) {
          pIssuer = &c;
          break;
        }
      }
      if (pIssuer == nullptr) {
        for (const CertificateRecord& c : view.Certificates) {
          if (notInChain(c) && IssuerNameMatches(*pCurrent, c)) {
            pIssuer = &c;
            break;
          }
        }
      }
      if (pIssuer == nullptr) return false;
      if (!VerifyCertificateSignature(*pCurrent, KeyOfCertificate(*pIssuer))) return false;
      chain.push_back(pIssuer);
      pCurrent = pIssuer;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
}
