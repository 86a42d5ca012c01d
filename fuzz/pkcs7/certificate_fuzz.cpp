// Parses arbitrary bytes as one certificate under both profiles; every span
// either gives must lie in the input, and the modern profile's each inside
// the element it belongs to.
#include <cstddef>
#include <cstdint>

#include "fuzz/pkcs7/span_check.h"
#include "sign/pkcs7/certificate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CertificateRecord record;
  const uint8_t* pbNext = nullptr;
  if (ParseCertificate(data, data + size, &record, &pbNext)) {
    CheckCertificate(record, data, data + size);
    if (pbNext <= data || pbNext > data + size) __builtin_trap();
  }
  if (ParseCertificate(data, data + size, &record, &pbNext, PROFILE_MODERN)) {
    CheckCertificate(record, data, data + size);
    CheckCertificateNesting(record);
    if (pbNext != record.pbEncoded + record.cbEncoded) __builtin_trap();
  }
  return 0;
}
