// Any bytes as a roots file: the PEM reader and its base64 decoder, then
// each decoded certificate (or the bytes as one DER certificate) into the
// root lists, which are emptied again after every input.
#include <cstddef>
#include <cstdint>

#include "sign/pkcs7/pem_reader.h"
#include "sign/pkcs7/root_files.h"
#include "sign/pkcs7/root_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const PemCertificates pem = ReadPemCertificates(data, size);
  // Base64 makes three bytes of four characters: nothing decoded can be
  // larger than the input.
  size_t cbDecoded = 0;
  for (const auto& der : pem.Certificates) {
    if (der.empty()) __builtin_trap();
    cbDecoded += der.size();
  }
  if (cbDecoded > size) __builtin_trap();
  RootFilesSummary summary;
  AddRootsFromBytes(data, size, &summary);
  if (RootCertificates().size() > summary.nAdded || RootThumbprints().size() != RootCertificates().size())
    __builtin_trap();
  ReleaseRootStore();
  return 0;
}
