/*
 * Finds the certificate table of a PE image and hashes the image without the bytes that signing
 * changes. ReadCertificateDirectory finds the directory entry for both LocateCertificateTable,
 * which judges where the table ends, and GetPeDigestRanges, which splits the image around the
 * left-out bytes. The located offset goes to ComputePeImageDigest as the end of the digested part.
 * The functions share no state, so each call rereads the headers.
 */
#include "sign/verify/pe_image.h"

#include "common/little_endian.h"
#include "sign/digest/digest_stream.h"

bool ReadCertificateDirectory(const uint8_t* pbView, uint32_t cbFile, PeCertificateDirectory* pDir) {
  uint32_t L = 0;
  uint16_t wMagic = 0;
  if (!Read32(pbView, cbFile, PE_DOS_OFFSET_LFANEW, &L) ||
      !Read16(pbView, cbFile, uint64_t{L} + PE_NT_OFFSET_MAGIC, &wMagic)) {
    return false;
  }
  const bool bPe32Plus = IsPe32PlusMagic(wMagic);
  // The fields before the data directories take 16 bytes more in PE32+, so the entry lies at L +
  // 168 instead of L + 152.
  const uint64_t qwEntry = uint64_t{L} + PeCertDirOffset(bPe32Plus);
  if (!IsInBounds(cbFile, qwEntry, PE_DATA_DIRECTORY_SIZE)) return false;
  pDir->dwNtHeaders = L;
  pDir->bPe32Plus = bPe32Plus;
  pDir->dwEntry = static_cast<uint32_t>(qwEntry);
  pDir->dwTable = Load32(pbView + qwEntry);
  pDir->cbTable = Load32(pbView + qwEntry + 4);
  return true;
}

uint32_t LocateCertificateTable(const uint8_t* pbView, uint32_t cbFile) {
  if (pbView == nullptr || cbFile < PE_MIN_SIGNED_SIZE) return 0;
  // The size check above covers this read and that of e_lfanew at 0x3C.
  if (Load16(pbView) != PE_DOS_MAGIC) return 0;
  const uint64_t L = Load32(pbView + PE_DOS_OFFSET_LFANEW);
  if (L + PE_NT_HEADERS_SIZE32 > cbFile) return 0;
  if (Load32(pbView + L) != PE_NT_SIGNATURE_VALUE) return 0;
  const uint32_t nSections = Load16(pbView + L + PE_NT_OFFSET_NUMBER_OF_SECTIONS);
  if (nSections == 0) return 0;
  // For PE32+ the entry ends at L + 176, inside the L + 248 checked above.
  PeCertificateDirectory dir;
  if (!ReadCertificateDirectory(pbView, cbFile, &dir)) return 0;
  if (dir.dwTable == 0 || dir.cbTable == 0) return 0;
  // The 64-bit sum cannot wrap: 0xFFFFFFF0 + 0x210 is 0x100000200, not 0x200.
  if (static_cast<uint64_t>(dir.dwTable) + dir.cbTable != cbFile) return 0;
  const uint64_t cbHeaders = L + PeNtHeadersSize(dir.bPe32Plus) +
                             static_cast<uint64_t>(PE_SECTION_HEADER_SIZE) * nSections;
  if (cbHeaders > cbFile) return 0;
  return dir.dwTable;
}

bool GetPeDigestRanges(const uint8_t* pbView, uint32_t cbFile, uint32_t dwEnd,
                       PeDigestRanges* pRanges) {
  if (pbView == nullptr || pRanges == nullptr) return false;
  PeCertificateDirectory dir;
  if (!ReadCertificateDirectory(pbView, cbFile, &dir)) return false;
  const uint32_t dwAfterDir = dir.dwEntry + PE_DATA_DIRECTORY_SIZE;
  // A table that starts inside the headers would make the last range run
  // backwards; such an image has no digest.
  if (dwEnd < dwAfterDir || dwEnd > cbFile) return false;
  const uint32_t dwChecksum = dir.dwNtHeaders + PE_NT_OFFSET_CHECKSUM;
  pRanges->dwOffset[0] = 0;
  pRanges->cbLength[0] = dwChecksum;
  pRanges->dwOffset[1] = dwChecksum + 4;
  // From L + 92 to the entry: 60 bytes for PE32, 76 for PE32+.
  pRanges->cbLength[1] = dir.dwEntry - (dwChecksum + 4);
  pRanges->dwOffset[2] = dwAfterDir;
  pRanges->cbLength[2] = dwEnd - dwAfterDir;
  return true;
}

bool ComputePeImageDigest(const uint8_t* pbView, uint32_t cbFile, uint32_t dwTable,
                          DigestKind nDigestKind, uint8_t* pbDigest) {
  PeDigestRanges ranges;
  if (!GetPeDigestRanges(pbView, cbFile, dwTable, &ranges)) return false;
  CDigestStream stream;
  if (!stream.Start(nDigestKind)) return false;
  for (int i = 0; i < 3; ++i) stream.Update(pbView + ranges.dwOffset[i], ranges.cbLength[i]);
  // pbDigest is reached only after the ranges and the kind were accepted, so a refused call leaves
  // it as it was.
  stream.Finish(pbDigest);
  return true;
}
