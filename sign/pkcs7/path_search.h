// The modern profile's path from a signer to a trusted root, built over
// the certificates a signature carries (RFC 5280, 6.1, applied to an
// unordered set).
//
// Every certificate whose subject Name is the current certificate's issuer
// Name (DER bytes), and whose subject key identifier matches the current
// one's authority key identifier where both have one, is a candidate
// issuer. Candidates are tried in list order, depth first, backing out of a
// path that leads nowhere; no certificate (nor a byte-identical copy of
// one) stands twice in a path. A candidate must hold before its signature
// over the certificate below is computed: valid at the policy's time, no
// critical extension the search does not process, allowed to issue
// (basic constraints, key usage, path length), its name constraints
// usable and met by every certificate below it. A certificate trusted by
// thumbprint, or one that verifies under a stored root's key, ends a path.
// The search stops at PATH_MAX_CERTIFICATES certificates in a path and
// after PATH_MAX_SIGNATURE_CHECKS signatures or PATH_MAX_CANDIDATES
// candidates, so a crafted set cannot keep it busy. When no path reaches a
// root the reason names the longest one tried and why it failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sign/pkcs7/certificate.h"
#include "sign/pkcs7/signer_chain.h"

constexpr size_t PATH_MAX_CERTIFICATES = 8;
constexpr uint32_t PATH_MAX_SIGNATURE_CHECKS = 64;
constexpr uint32_t PATH_MAX_CANDIDATES = 512;

// True when a path from pSigner (one of certificates) reaches a trusted
// root under policy; else false with the reason in policy.pstrReason. May
// throw std::bad_alloc.
bool SearchPathToRoot(const std::vector<CertificateRecord>& certificates,
                      const CertificateRecord* pSigner, const ChainPolicy& policy);
