// Parses arbitrary bytes as one certificate; every span it gives must lie
// in the input.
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
  return 0;
}
