/*
 * Decodes certificate-table headers and copies entry bytes out of a mapped view, so later parsing
 * can work on ordinary memory.
 */
#include "sign/verify/certificate_table.h"

#include <cstring>

#include "common/little_endian.h"
#include "sign/verify/guarded_call.h"

namespace {

// Runs under the read guard: the destination is the caller's.
bool CopyBytes(uint8_t* pbTo, const uint8_t* pbFrom, uint32_t cb) {
  // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
  if (cb != 0) std::memcpy(pbTo, pbFrom, cb);
  return true;
}

}  // namespace

CertificateEntryHeader ReadCertificateEntryHeader(const uint8_t* pb) {
  return CertificateEntryHeader{Load32(pb), Load16(pb + 4), Load16(pb + 6)};
}

bool IsSignatureEntry(const CertificateEntryHeader& header) {
  return header.wRevision == WIN_CERT_REVISION_2_0 && header.wType == WIN_CERT_TYPE_PKCS_SIGNED_DATA;
}

bool CopyFromView(const uint8_t* pbView, uint32_t cbFile, const uint8_t* pbFrom, uint32_t cb,
                  std::vector<uint8_t>* pCopy) {
  // Sized before the guarded call, so a failed allocation throws outside it.
  pCopy->assign(cb, 0);
  bool bCopied = false;
  return CallGuarded(pbView, cbFile, &bCopied, CopyBytes, pCopy->data(), pbFrom, cb);
}
