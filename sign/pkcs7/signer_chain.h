// Which certificate of a signature is the signer's, and whether it chains,
// link by verified link, to a root the machine trusts.
//
// Certificates are matched by their spans: two are equal when both are
// present with the same length and bytes; common names must have the same
// string tag as well. Names are not normalised and no validity period,
// key usage or constraint is looked at: trust comes from the registry's
// roots and the signatures between them alone.
#pragma once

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

// True when pSigner chains to a trusted root: a certificate of the chain
// whose thumbprint is a registry root's name, or one that verifies under
// the key of a registry root naming it (by issuer name or authority serial
// number), with every link in between verified. Issuers are taken from the
// signature's certificates, each at most once.
bool ChainToTrustedRoot(const SignedDataView& view, const CertificateRecord* pSigner);
