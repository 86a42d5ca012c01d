// Parses arbitrary bytes as a signature; every span it gives must lie in
// the input.
#include <cstddef>
#include <cstdint>

#include "fuzz/pkcs7/span_check.h"
#include "sign/pkcs7/signed_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* pbEnd = data + size;
  SignedDataView view;
  if (!ParseSignedData(data, pbEnd, &view)) {
    if (!view.Certificates.empty() || view.pbAuthAttrs != nullptr) __builtin_trap();
    return 0;
  }
  CheckSpan(view.pbIndirectContent, view.cbIndirectContent, data, pbEnd);
  CheckSpan(view.pbImageDigest, view.nImageDigest, data, pbEnd);
  CheckSpan(view.pbSignerSerial, view.cbSignerSerial, data, pbEnd);
  CheckSpan(view.pbAuthAttrs, view.cbAuthAttrs, data, pbEnd);
  CheckSpan(view.pbMessageDigest, view.cbMessageDigest, data, pbEnd);
  CheckSpan(view.pbEncryptedDigest, view.cbEncryptedDigest, data, pbEnd);
  if (view.Certificates.empty()) __builtin_trap();
  for (const CertificateRecord& r : view.Certificates) CheckCertificate(r, data, pbEnd);
  return 0;
}
