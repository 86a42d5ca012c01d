// Name constraints of a certification authority (RFC 5280, 4.2.1.10, and
// 6.1.3 (b), (c)) as the modern path search applies them: the
// directoryName subtrees, permitted and excluded, against the subject Name
// of every certificate below the authority in a path.
//
// Names are compared as their DER bytes, one relative distinguished name
// at a time: a subject lies in a subtree when the subtree's base RDNs are
// the first RDNs of the subject, byte for byte (no case folding or space
// normalisation). An empty subject Name is not constrained. Subtrees of
// other forms (dNSName, rfc822Name, ...) and subtrees with a minimum other
// than 0 or a maximum are not processed: in a critical extension they make
// the authority unusable; in one that is not critical they are passed over.
#pragma once

#include <string>

#include "sign/pkcs7/certificate.h"

// Whether the search can apply ca's name constraints. False (with the
// reason's tail in *pstrWhy) when the extension is critical and does not
// read or holds a form this check does not process.
bool NameConstraintsUsable(const CertificateRecord& ca, std::string* pstrWhy);

// Whether below's subject Name lies inside ca's permitted directoryName
// subtrees (when it has any) and outside its excluded ones. False with the
// reason's tail in *pstrWhy.
bool NameAllowedBy(const CertificateRecord& ca, const CertificateRecord& below, std::string* pstrWhy);
