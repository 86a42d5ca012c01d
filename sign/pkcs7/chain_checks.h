// The checks of one certificate in a chain, shared by the classic walk
// (signer_chain.cpp) and the modern path search (path_search.h): trust by
// thumbprint or by a stored root's key, validity and key usage, whether an
// issuer may issue, and the reasons in words. Failures go to the policy's
// reason (when set) and answer false.
#pragma once

#include <cstdint>
#include <string>

#include "sign/pkcs7/certificate.h"
#include "sign/pkcs7/signer_chain.h"

// Both spans present, of the same length and bytes.
bool SpansMatch(const uint8_t* pbA, uint32_t cbA, const uint8_t* pbB, uint32_t cbB);

// "certificate \"CN\"" for reasons.
std::string QuotedCertificate(const CertificateRecord& c);

// Sets the policy's reason (and unsupported flag) and answers false.
bool ChainFail(const ChainPolicy& policy, const std::string& strReason, bool bUnsupported = false);

// The SHA-1 thumbprint of c names a root of the stores.
bool ThumbprintIsTrusted(const CertificateRecord& c);

// c verifies under the key of a stored root that names it (by issuer Name
// or authority serial number). Each signature computed counts in
// policy.pnSignatureChecks.
bool StoredRootVerifies(const CertificateRecord& c, const ChainPolicy& policy);

// c's own signature under issuer's key, counted in policy.pnSignatureChecks.
bool LinkVerifies(const CertificateRecord& c, const CertificateRecord& issuer,
                  const ChainPolicy& policy);

// The modern profile's checks of one certificate of the chain: validity at
// policy.nTime, and for the signer the extended key usage asked for.
bool ModernCertificateHolds(const CertificateRecord& c, bool bSigner, const ChainPolicy& policy);

// Issuer and subject Name are the same bytes.
bool IsSelfIssuedName(const CertificateRecord& c);

// Whether c may issue the certificate below it, nBelow being the number of
// certificates between c and the signer that are not self-issued.
bool MayIssue(const CertificateRecord& c, const CertificateRecord& issued, uint32_t nBelow,
              const ChainPolicy& policy);

// Why c does not verify under its issuer's key, in words (always false).
bool LinkFails(const CertificateRecord& c, const CertificateRecord& issuer,
               const ChainPolicy& policy);
