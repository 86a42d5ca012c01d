#include <cstring>
#include <new>

#include "sign/digest/md5.h"
#include "sign/digest/sha1.h"
#include "sign/pkcs7/root_store.h"
#include "sign/pkcs7/rsa_signature.h"
#include "sign/pkcs7/signed_data.h"
#include "sign/pkcs7/signer_chain.h"
#include "sign/verify/embedded_signature.h"
#include "sign/verify/pe_image.h"

namespace {

constexpr uint16_t WIN_CERT_REVISION_2_0 = 0x0200;
constexpr uint16_t WIN_CERT_TYPE_PKCS_SIGNED_DATA = 0x0002;
constexpr uint32_t WIN_CERT_HEADER_SIZE = 8;
constexpr uint8_t TAG_SET = 0x31;

uint16_t ReadU16(const uint8_t* pb) { return static_cast<uint16_t>(pb[0] | (pb[1] << 8)); }

uint32_t ReadU32(const uint8_t* pb) {
  return static_cast<uint32_t>(pb[0]) | (static_cast<uint32_t>(pb[1]) << 8) |
         (static_cast<uint32_t>(pb[2]) << 16) | (static_cast<uint32_t>(pb[3]) << 24);
}

// The first certificate-table entry's end E, or 0 when its header does not
// hold: a table too small for the header, another revision or type, an
// entry running past the file, or a table that starts inside the headers
// the image digest leaves out.
uint32_t CertificateEntryEnd(const uint8_t* pbView, uint32_t cbFile, uint32_t dwTable) {
  PeDigestRanges ranges;
  if (!GetPeDigestRanges(pbView, cbFile, dwTable, &ranges)) return 0;
  // The directory entry lies just before the third range; its Size field
  // is the last four bytes of it.
  uint32_t cbTable = ReadU32(pbView + ranges.dwOffset[2] - 4);
  if (cbTable < WIN_CERT_HEADER_SIZE) return 0;
  if (static_cast<uint64_t>(dwTable) + WIN_CERT_HEADER_SIZE > cbFile) return 0;
  const uint8_t* pbEntry = pbView + dwTable;
  uint32_t cbEntry = ReadU32(pbEntry);
  if (ReadU16(pbEntry + 4) != WIN_CERT_REVISION_2_0 ||
      ReadU16(pbEntry + 6) != WIN_CERT_TYPE_PKCS_SIGNED_DATA)
    return 0;
  uint64_t dwEnd = static_cast<uint64_t>(dwTable) + cbEntry;
  if (cbEntry < WIN_CERT_HEADER_SIZE || dwEnd > cbFile) return 0;
  return static_cast<uint32_t>(dwEnd);
}

// The digest of the authenticated attributes as they were signed: with
// the SET tag in place of their context tag.
void DigestAuthenticatedAttributes(const SignedDataView& view, uint8_t* pbDigest) {
  const uint8_t* pbAfterTag = view.pbAuthAttrs + 1;
  uint32_t cbAfterTag = view.cbAuthAttrs - 1;
  if (view.nSignerDigest == DIGEST_MD5) {
    Md5Context::DigestSetTagged(pbAfterTag, cbAfterTag, pbDigest, 1);
    return;
  }
  const uint8_t bSet = TAG_SET;
  Sha1Context context = {};
  Sha1Digest sha1;
  sha1.Reset(&context);
  sha1.Input(&context, &bSet, 1);
  sha1.Input(&context, pbAfterTag, cbAfterTag);
  sha1.Result(&context, pbDigest);
}

int CheckSignedData(const uint8_t* pbView, uint32_t cbFile, uint32_t dwTable, Char16* pszName,
                    uint32_t cchName) {
  if (RootCertificates().empty()) {
    LoadRootStore(ROOT_STORE_KEY);
    LoadRootStore(AUTHROOT_STORE_KEY);
  }

  uint32_t dwEntryEnd = CertificateEntryEnd(pbView, cbFile, dwTable);
  if (dwEntryEnd == 0) return VERIFY_FAILED;

  SignedDataView view;
  if (!ParseSignedData(pbView + dwTable + WIN_CERT_HEADER_SIZE, pbView + dwEntryEnd, &view))
    return VERIFY_FAILED;

  uint8_t digest[DIGEST_SHA1];
  if (!ComputeDigest(view.nContentDigest, view.pbIndirectContent, view.cbIndirectContent, digest) ||
      view.pbMessageDigest == nullptr || view.cbMessageDigest < view.nContentDigest ||
      std::memcmp(view.pbMessageDigest, digest, view.nContentDigest) != 0)
    return VERIFY_FAILED;

  const CertificateRecord* pSigner = SelectSignerCertificate(view);
  if (pSigner == nullptr) return VERIFY_FAILED;

  if (view.pbAuthAttrs == nullptr || view.cbAuthAttrs < 2 ||
      (view.nSignerDigest != DIGEST_MD5 && view.nSignerDigest != DIGEST_SHA1))
    return VERIFY_FAILED;
  DigestAuthenticatedAttributes(view, digest);
  if (!VerifyRsaSignature(KeyOfCertificate(*pSigner), view.pbEncryptedDigest,
                          view.cbEncryptedDigest, view.nSignerDigest, digest))
    return VERIFY_FAILED;

  if (!ChainToTrustedRoot(view, pSigner)) return VERIFY_FAILED;

  if (view.pbImageDigest == nullptr ||
      !ComputePeImageDigest(pbView, cbFile, dwTable, view.nImageDigest, digest) ||
      std::memcmp(digest, view.pbImageDigest, view.nImageDigest) != 0)
    return VERIFY_FAILED;

  return ConvertSignerName(*pSigner, pszName, cchName);
}

}  // namespace

int VerifySignedData(const uint8_t* pbView, uint32_t cbFile, uint32_t dwTable, Char16* pszName,
                     uint32_t cchName) {
  if (pbView == nullptr) return VERIFY_FAILED;
  // Running out of memory for the certificate list is one more failure.
  try {
    return CheckSignedData(pbView, cbFile, dwTable, pszName, cchName);
  } catch (const std::bad_alloc&) {
    return VERIFY_FAILED;
  }
}
