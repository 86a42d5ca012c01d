#include <cstring>

#include "common/little_endian.h"
#include "sign/pkcs7/certificate.h"
#include "sign/pkcs7/der_reader.h"
#include "sign/pkcs7/root_store.h"

namespace {

constexpr uint32_t PROPERTY_ENCODED_CERTIFICATE = 32;
constexpr uint32_t PROPERTY_HEADER_SIZE = 12;

std::vector<uint8_t> Copy(const uint8_t* pb, uint32_t cb) { return std::vector<uint8_t>(pb, pb + cb); }

}  // namespace

bool ReadRootCertificate(const uint8_t* pbCert, const uint8_t* pbEnd, RootCertificate* pRoot) {
  if (pbCert == nullptr) return false;
  DerCursor cursor(pbCert, pbEnd);
  DerElement serial, issuer;
  uint8_t bTag = 0;
  if (!cursor.Enter(0x30) || !cursor.Enter(0x30)) return false;
  if (cursor.PeekTag(&bTag) && bTag == 0xA0 && !cursor.Skip(0xA0)) return false;
  if (!cursor.Skip(0x02, &serial)) return false;
  // Whatever stands before the signature algorithm is passed over.
  for (;;) {
    DerElement element;
    if (!cursor.ReadAny(&element)) return false;
    if (element.bTag == 0x30) break;
  }
  if (!cursor.Skip(0x30, &issuer) || !cursor.Skip(0x30) || !cursor.Skip(0x30)) return false;
  const uint8_t *pbModulus = nullptr, *pbExponent = nullptr, *pbNext = nullptr;
  uint32_t cbModulus = 0, cbExponent = 0;
  if (!ReadRsaPublicKey(cursor.Pos(), pbEnd, &pbModulus, &cbModulus, &pbExponent, &cbExponent,
                        &pbNext))
    return false;
  pRoot->SerialNumber = Copy(serial.pbContent, serial.cbContent);
  pRoot->IssuerName = Copy(issuer.pbContent, issuer.cbContent);
  pRoot->Modulus = Copy(pbModulus, cbModulus);
  pRoot->Exponent = Copy(pbExponent, cbExponent);
  return true;
}

bool ReadRootBlob(const uint8_t* pbBlob, uint32_t cbBlob, RootCertificate* pRoot) {
  if (pbBlob == nullptr) return false;
  // Offsets are 64-bit: a length near 4 GiB must end the walk, not wrap it
  // back to the start.
  uint64_t dwOffset = 0;
  while (dwOffset + PROPERTY_HEADER_SIZE <= cbBlob) {
    const uint8_t* pbElement = pbBlob + dwOffset;
    uint32_t dwProperty = Load32(pbElement);
    uint32_t cbData = Load32(pbElement + 8);
    uint64_t dwDataEnd = dwOffset + PROPERTY_HEADER_SIZE + cbData;
    if (dwProperty == PROPERTY_ENCODED_CERTIFICATE) {
      if (dwDataEnd > cbBlob) return false;
      return ReadRootCertificate(pbElement + PROPERTY_HEADER_SIZE, pbBlob + dwDataEnd, pRoot);
    }
    dwOffset = dwDataEnd;
  }
  return false;
}
