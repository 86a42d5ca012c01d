// Which certificate of a signature is the signer's, and whether it chains,
// link by verified link, to a root the machine trusts.
//
// Certificates are matched by their spans: two are equal when both are
// present with the same length and bytes; common names must have the same
// string tag as well. Names are not normalised. Every issuer taken from the
// signature must be a certification authority (basic constraints cA TRUE,
// keyCertSign where it has a key usage, its path length kept; a version 1
// certificate only when self-issued); the registry's roots are trust anchors
// and are not asked. The modern profile adds validity, the signer's
// extended key usage (ChainPolicy), name constraints and a search over
// every path (path_search.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sign/pkcs7/certificate.h"
#include "sign/pkcs7/signed_data.h"

// The signer's certificate: the first with the signer info's serial
// number; failing that, the end of an issuer-to-subject run built from a
// start certificate downward: the first self-issued certificate (or, when
// none is self-issued, the first whose subject key identifier another names
// as its authority), then at each step the first remaining certificate that
// the run's last one issued, until none is left. Only certificates with a
// subject common name are chosen. Null when none.
const CertificateRecord* SelectSignerCertificate(const SignedDataView& view);

// The certificates a SignerInfo names (RFC 5652, 5.3; the modern profile's
// signers, timestamp tokens' and countersignatures' signers): by issuer Name
// and serial number, both compared as their DER bytes, or (version 3) by
// the subject key identifier extension. Every match, in list order, since
// a set may carry a certificate twice (one copy damaged); empty when none.
std::vector<const CertificateRecord*> FindSignerCertificates(
    const SignerInfoView& signer, const std::vector<CertificateRecord>& certificates);

// True when pSigner chains to a trusted root: a certificate of the chain
// whose thumbprint is a registry root's name, or one that verifies under
// the key of a registry root naming it (by issuer name or authority serial
// number), with every link in between verified. Issuers are taken from the
// signature's certificates, each at most once: the classic walk takes the
// first that names the issuer; the modern profile searches every path
// (path_search.h).
bool ChainToTrustedRoot(const SignedDataView& view, const CertificateRecord* pSigner);

// What the modern profile adds to the walk: certificate signatures with the
// SHA-2 digests, every certificate of the chain (from the signer up to the
// one a root vouches for) within its validity period at nTime, the signer's
// extended key usage (when it has that extension) allowing pbRequiredUsage,
// and the reason for a failure in words.
struct ChainPolicy {
  SignProfile nProfile = PROFILE_CLASSIC;
  int64_t nTime = 0;                          // Unix seconds
  const uint8_t* pbRequiredUsage = nullptr;   // key purpose identifier (content), or null
  uint32_t cbRequiredUsage = 0;
  std::string* pstrReason = nullptr;          // set on failure when not null
  bool* pbUnsupported = nullptr;              // set when the failure is an algorithm not checked
  uint32_t* pnSignatureChecks = nullptr;      // when not null: counts certificate signatures computed
};

// The same walk over a list of certificates (a signature's, or a
// timestamp token's own), pSigner one of them.
bool ChainToTrustedRoot(const std::vector<CertificateRecord>& certificates,
                        const CertificateRecord* pSigner, const ChainPolicy& policy);
