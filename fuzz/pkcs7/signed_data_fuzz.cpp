// Parses arbitrary bytes as a signature under both profiles; every span
// either gives must lie in the input, and the modern profile's each inside
// the element it belongs to.
#include <cstddef>
#include <cstdint>

#include "fuzz/pkcs7/span_check.h"
#include "sign/pkcs7/signed_data.h"

namespace {

// A refusal by the modern profile ends this check quietly, with no demand on what the view then
// holds. The default profile's refusal is held to more below.
void CheckModern(const uint8_t* data, const uint8_t* pbEnd) {
  SignedDataView view;
  if (!ParseSignedData(data, pbEnd, &view, PROFILE_MODERN)) return;
  CheckSpan(view.pbIndirectContent, view.cbIndirectContent, data, pbEnd);
  // The outer span was checked against the input just above, so the end computed from it here is
  // already known to lie within the data.
  CheckInside(view.pbImageDigest, view.nImageDigest, view.pbIndirectContent,
              view.cbIndirectContent);
  const SignerInfoView& signer = view.signer;
  CheckSpan(signer.pbAuthAttrs, signer.cbAuthAttrs, data, pbEnd);
  // These are pointer comparisons: equal bytes at another place in the input would still trap.
  if (view.pbAuthAttrs != signer.pbAuthAttrs || view.pbSignerSerial != signer.pbSerial)
    __builtin_trap();
  // The messageDigest is read from inside the authenticated attributes.
  CheckInside(view.pbMessageDigest, view.cbMessageDigest, signer.pbAuthAttrs, signer.cbAuthAttrs);
  CheckSpan(signer.pbIssuerName, signer.cbIssuerName, data, pbEnd);
  CheckSpan(signer.pbSerial, signer.cbSerial, data, pbEnd);
  CheckSpan(signer.pbSubjectKeyId, signer.cbSubjectKeyId, data, pbEnd);
  CheckSpan(signer.pbEncryptedDigest, signer.cbEncryptedDigest, data, pbEnd);
  CheckSpan(signer.pbUnauthAttrs, signer.cbUnauthAttrs, data, pbEnd);
  for (const CertificateRecord& r : view.Certificates) {
    // This traps on a null pbEncoded, so it must come before the nesting check, which does pointer
    // arithmetic on that field.
    CheckCertificate(r, data, pbEnd);
    CheckCertificateNesting(r);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* pbEnd = data + size;
  CheckModern(data, pbEnd);
  SignedDataView view;
  if (!ParseSignedData(data, pbEnd, &view)) {
    // A refused parse must not leave a partly filled view behind.
    if (!view.Certificates.empty() || view.pbAuthAttrs != nullptr) __builtin_trap();
    return 0;
  }
  CheckSpan(view.pbIndirectContent, view.cbIndirectContent, data, pbEnd);
  CheckSpan(view.pbImageDigest, view.nImageDigest, data, pbEnd);
  CheckSpan(view.pbSignerSerial, view.cbSignerSerial, data, pbEnd);
  CheckSpan(view.pbAuthAttrs, view.cbAuthAttrs, data, pbEnd);
  // An absent field passes as null with length 0; null with length 5 traps.
  CheckSpan(view.pbMessageDigest, view.cbMessageDigest, data, pbEnd);
  CheckSpan(view.pbEncryptedDigest, view.cbEncryptedDigest, data, pbEnd);
  // Without this, an empty list would pass the loop below unchecked.
  if (view.Certificates.empty()) __builtin_trap();
  for (const CertificateRecord& r : view.Certificates) CheckCertificate(r, data, pbEnd);
  return 0;
}
