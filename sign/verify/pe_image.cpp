#include "sign/verify/pe_image.h"

#include "sign/digest/md5.h"
#include "sign/digest/sha1.h"

namespace {

uint16_t ReadU16(const uint8_t* pb) { return static_cast<uint16_t>(pb[0] | (pb[1] << 8)); }

uint32_t ReadU32(const uint8_t* pb) {
  return static_cast<uint32_t>(pb[0]) | (static_cast<uint32_t>(pb[1]) << 8) |
         (static_cast<uint32_t>(pb[2]) << 16) | (static_cast<uint32_t>(pb[3]) << 24);
}

constexpr uint32_t DOS_OFFSET_LFANEW = 0x3C;
constexpr uint16_t DOS_MAGIC = 0x5A4D;          // "MZ"
constexpr uint32_t NT_SIGNATURE = 0x00004550;   // "PE\0\0"
constexpr uint32_t SECTION_HEADER_SIZE = 40;
constexpr uint32_t CERT_DIR_ENTRY_SIZE = 8;

// Where the certificate directory entry sits, or 0 when the headers up to
// the optional header's Magic are not inside the file.
uint64_t CertificateDirectoryOffset(const uint8_t* pbView, uint32_t cbFile) {
  if (cbFile < DOS_OFFSET_LFANEW + 4) return 0;
  uint64_t L = ReadU32(pbView + DOS_OFFSET_LFANEW);
  if (L + PE_OFFSET_MAGIC + 2 > cbFile) return 0;
  bool bPe32Plus = ReadU16(pbView + L + PE_OFFSET_MAGIC) == PE_MAGIC_PE32PLUS;
  return L + (bPe32Plus ? PE_OFFSET_CERT_DIR64 : PE_OFFSET_CERT_DIR32);
}

}  // namespace

uint32_t LocateCertificateTable(const uint8_t* pbView, uint32_t cbFile) {
  if (pbView == nullptr || cbFile < PE_MIN_SIGNED_SIZE) return 0;
  if (ReadU16(pbView) != DOS_MAGIC) return 0;
  uint64_t L = ReadU32(pbView + DOS_OFFSET_LFANEW);
  if (L + PE_HEADERS_END32 > cbFile) return 0;
  if (ReadU32(pbView + L) != NT_SIGNATURE) return 0;
  uint32_t nSections = ReadU16(pbView + L + PE_OFFSET_SECTIONS);
  if (nSections == 0) return 0;
  bool bPe32Plus = ReadU16(pbView + L + PE_OFFSET_MAGIC) == PE_MAGIC_PE32PLUS;
  // For PE32+ the entry ends at L + 176, inside the L + 248 checked above.
  const uint8_t* pbEntry = pbView + L + (bPe32Plus ? PE_OFFSET_CERT_DIR64 : PE_OFFSET_CERT_DIR32);
  uint32_t dwTable = ReadU32(pbEntry);
  uint32_t cbTable = ReadU32(pbEntry + 4);
  if (dwTable == 0 || cbTable == 0) return 0;
  if (static_cast<uint64_t>(dwTable) + cbTable != cbFile) return 0;
  uint64_t cbHeaders = L + PE_HEADERS_END32 + (bPe32Plus ? 16u : 0u) +
                       static_cast<uint64_t>(SECTION_HEADER_SIZE) * nSections;
  if (cbHeaders > cbFile) return 0;
  return dwTable;
}

bool GetPeDigestRanges(const uint8_t* pbView, uint32_t cbFile, uint32_t dwEnd,
                       PeDigestRanges* pRanges) {
  if (pbView == nullptr || pRanges == nullptr) return false;
  uint64_t dwDir = CertificateDirectoryOffset(pbView, cbFile);
  if (dwDir == 0) return false;
  uint64_t L = ReadU32(pbView + DOS_OFFSET_LFANEW);
  uint64_t dwAfterDir = dwDir + CERT_DIR_ENTRY_SIZE;
  // A table that starts inside the headers would make the last range run
  // backwards; such an image has no digest.
  if (dwEnd < dwAfterDir || dwEnd > cbFile) return false;
  uint64_t dwChecksum = L + PE_OFFSET_CHECKSUM;
  pRanges->dwOffset[0] = 0;
  pRanges->cbLength[0] = static_cast<uint32_t>(dwChecksum);
  pRanges->dwOffset[1] = static_cast<uint32_t>(dwChecksum + 4);
  pRanges->cbLength[1] = static_cast<uint32_t>(dwDir - (dwChecksum + 4));
  pRanges->dwOffset[2] = static_cast<uint32_t>(dwAfterDir);
  pRanges->cbLength[2] = static_cast<uint32_t>(dwEnd - dwAfterDir);
  return true;
}

bool ComputePeImageDigest(const uint8_t* pbView, uint32_t cbFile, uint32_t dwTable,
                          DigestKind nDigestKind, uint8_t* pbDigest) {
  if (nDigestKind != DIGEST_MD5 && nDigestKind != DIGEST_SHA1) return false;
  PeDigestRanges ranges;
  if (!GetPeDigestRanges(pbView, cbFile, dwTable, &ranges)) return false;
  if (nDigestKind == DIGEST_MD5) {
    Md5Context md5;
    md5.Init();
    for (int i = 0; i < 3; ++i) md5.Update(pbView + ranges.dwOffset[i], ranges.cbLength[i]);
    md5.Final(pbDigest);
    return true;
  }
  Sha1Context sha1 = {};
  Sha1Digest digest;
  digest.Reset(&sha1);
  // Input refuses empty input; the last range is empty for a bare header.
  for (int i = 0; i < 3; ++i) {
    if (ranges.cbLength[i] != 0) digest.Input(&sha1, pbView + ranges.dwOffset[i], ranges.cbLength[i]);
  }
  digest.Result(&sha1, pbDigest);
  return true;
}
