// Any bytes as a whole file for the modern profile: every certificate-table
// entry, nested signatures, SHA-2 digests, timestamps, chain and usage
// checks must stay inside the file and always answer, with a reason for
// every signature that does not verify.
#include <cstddef>
#include <cstdint>

#include "sign/verify/modern_verify.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pbData, size_t cbData) {
  FileReport report;
  VerifyImageModern(pbData, static_cast<uint32_t>(cbData), &report);
  bool bAnyVerified = false;
  for (const SignatureReport& signature : report.signatures) {
    if (!signature.bVerified && signature.strReason.empty()) __builtin_trap();
    bAnyVerified = bAnyVerified || signature.bVerified;
  }
  // The file verifies exactly when one of its signatures does (no catalog
  // is searched for bytes).
  if (report.bVerified != bAnyVerified || report.bCatalog) __builtin_trap();
  return 0;
}
