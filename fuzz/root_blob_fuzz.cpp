// Any bytes as a registry "Blob" value: the property walk and the
// certificate read must stay inside them.
#include <cstddef>
#include <cstdint>

#include "sign/pkcs7/root_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pbData, size_t cbData) {
  RootCertificate root;
  ReadRootBlob(pbData, static_cast<uint32_t>(cbData), &root);
  return 0;
}
