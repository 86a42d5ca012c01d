#include <cstring>
#include <new>
#include <vector>

#include "common/little_endian.h"
#include "sign/digest/digest_stream.h"
#include "sign/pkcs7/der_reader.h"
#include "sign/pkcs7/root_store.h"
#include "sign/pkcs7/rsa_signature.h"
#include "sign/pkcs7/signed_data.h"
#include "sign/pkcs7/signer_chain.h"
#include "sign/verify/embedded_signature.h"
#include "sign/verify/guarded_call.h"
#include "sign/verify/pe_image.h"

namespace {

constexpr uint16_t WIN_CERT_REVISION_2_0 = 0x0200;
constexpr uint16_t WIN_CERT_TYPE_PKCS_SIGNED_DATA = 0x0002;
constexpr uint32_t WIN_CERT_HEADER_SIZE = 8;

// The first certificate-table entry's end E, or 0 when its header does not
// hold: a table too small for the header, another revision or type, an
// entry running past the file, or a table that starts inside the headers
// the image digest leaves out. Runs under the read guard.
uint32_t CertificateEntryEnd(const uint8_t* pbView, uint32_t cbFile, uint32_t dwTable) {
  PeDigestRanges ranges;
  PeCertificateDirectory dir;
  if (!GetPeDigestRanges(pbView, cbFile, dwTable, &ranges) ||
      !ReadCertificateDirectory(pbView, cbFile, &dir)) {
    return 0;
  }
  if (dir.cbTable < WIN_CERT_HEADER_SIZE) return 0;
  if (!IsInBounds(cbFile, dwTable, WIN_CERT_HEADER_SIZE)) return 0;
  const uint8_t* pbEntry = pbView + dwTable;
  const uint32_t cbEntry = Load32(pbEntry);
  if (Load16(pbEntry + 4) != WIN_CERT_REVISION_2_0 ||
      Load16(pbEntry + 6) != WIN_CERT_TYPE_PKCS_SIGNED_DATA)
    return 0;
  const uint64_t dwEnd = static_cast<uint64_t>(dwTable) + cbEntry;
  if (cbEntry < WIN_CERT_HEADER_SIZE || dwEnd > cbFile) return 0;
  return static_cast<uint32_t>(dwEnd);
}

// Runs under the read guard: the destination is the caller's.
bool CopyViewBytes(uint8_t* pbTo, const uint8_t* pbFrom, uint32_t cb) {
  if (cb != 0) std::memcpy(pbTo, pbFrom, cb);
  return true;
}

// The digest of the authenticated attributes as they were signed: with
// the SET tag in place of their context tag.
bool DigestAuthenticatedAttributes(const SignedDataView& view, uint8_t* pbDigest) {
  const uint8_t bSet = DER_TAG_SET;
  CDigestStream stream;
  if (!stream.Start(view.nSignerDigest)) return false;
  stream.Update(&bSet, 1);
  stream.Update(view.pbAuthAttrs + 1, view.cbAuthAttrs - 1);
  stream.Finish(pbDigest);
  return true;
}

// The signature is parsed and checked on a copy of its certificate-table
// entry, so the parse (which allocates) never runs on the mapped view; only
// the header read, the copy and the image digest read the view, each under
// the read guard.
int CheckSignedData(const uint8_t* pbView, uint32_t cbFile, uint32_t dwTable, Char16* pszName,
                    uint32_t cchName) {
  if (RootCertificates().empty()) {
    LoadRootStore(ROOT_STORE_KEY);
    LoadRootStore(AUTHROOT_STORE_KEY);
  }

  uint32_t dwEntryEnd = 0;
  if (!CallGuarded(pbView, cbFile, &dwEntryEnd, CertificateEntryEnd, pbView, cbFile, dwTable))
    return VERIFY_UNREADABLE;
  if (dwEntryEnd == 0) return VERIFY_FAILED;

  const uint32_t cbSignature = dwEntryEnd - dwTable - WIN_CERT_HEADER_SIZE;
  std::vector<uint8_t> signature(cbSignature);
  bool bCopied = false;
  if (!CallGuarded(pbView, cbFile, &bCopied, CopyViewBytes, signature.data(),
                   pbView + dwTable + WIN_CERT_HEADER_SIZE, cbSignature))
    return VERIFY_UNREADABLE;

  SignedDataView view;
  if (!ParseSignedData(signature.data(), signature.data() + signature.size(), &view))
    return VERIFY_FAILED;

  uint8_t digest[DIGEST_SHA1];
  if (!ComputeDigest(view.nContentDigest, view.pbIndirectContent, view.cbIndirectContent, digest) ||
      view.pbMessageDigest == nullptr || view.cbMessageDigest < view.nContentDigest ||
      std::memcmp(view.pbMessageDigest, digest, view.nContentDigest) != 0)
    return VERIFY_FAILED;

  const CertificateRecord* pSigner = SelectSignerCertificate(view);
  if (pSigner == nullptr) return VERIFY_FAILED;

  if (view.pbAuthAttrs == nullptr || view.cbAuthAttrs < 2 ||
      !DigestAuthenticatedAttributes(view, digest))
    return VERIFY_FAILED;
  if (!VerifyRsaSignature(KeyOfCertificate(*pSigner), view.pbEncryptedDigest,
                          view.cbEncryptedDigest, view.nSignerDigest, digest))
    return VERIFY_FAILED;

  if (!ChainToTrustedRoot(view, pSigner)) return VERIFY_FAILED;

  bool bDigested = false;
  if (view.pbImageDigest == nullptr) return VERIFY_FAILED;
  if (!CallGuarded(pbView, cbFile, &bDigested, ComputePeImageDigest, pbView, cbFile, dwTable,
                   view.nImageDigest, &digest[0]))
    return VERIFY_UNREADABLE;
  if (!bDigested || std::memcmp(digest, view.pbImageDigest, view.nImageDigest) != 0)
    return VERIFY_FAILED;

  return ConvertSignerName(*pSigner, pszName, cchName);
}

}  // namespace

int VerifySignedData(const uint8_t* pbView, uint32_t cbFile, uint32_t dwTable, Char16* pszName,
                     uint32_t cchName) {
  if (pbView == nullptr) return VERIFY_FAILED;
  // Running out of memory for the copy or the certificate list is one more
  // failure.
  try {
    return CheckSignedData(pbView, cbFile, dwTable, pszName, cchName);
  } catch (const std::bad_alloc&) {
    return VERIFY_FAILED;
  }
}
