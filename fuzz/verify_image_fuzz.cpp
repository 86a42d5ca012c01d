// Any bytes as a whole file for the embedded-signature check: locating the
// certificate table, parsing the signature, the digests, signer selection
// and the chain walk must stay inside the file and always answer.
#include <cstddef>
#include <cstdint>

#include "sign/verify/embedded_signature.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pbData, size_t cbData) {
  int bSigned = 0;
  Char16 szName[520];
  VerifyMappedImage(pbData, static_cast<uint32_t>(cbData), &bSigned, szName, 520);
  return 0;
}
