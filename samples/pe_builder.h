// PE images built field by field for tests, fuzz seeds, benchmarks and the
// demo folder: PE32 and PE32+, a section table, the entry point, the
// certificate directory, and optionally every field a loader needs.
// Scripts get the same images from the tool tv-make-pe (make_pe.cpp).
// Writes that fall past the end of an image are dropped, so a header can be
// cut short by the image's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/pe_layout.h"

// Little-endian stores into a byte vector; bytes past its end are dropped.
void PutLe16(std::vector<uint8_t>& bytes, uint64_t off, uint32_t v);
void PutLe32(std::vector<uint8_t>& bytes, uint64_t off, uint32_t v);

struct TestSection {
  uint32_t dwVirtualSize;
  uint32_t dwVirtualAddress;
  uint32_t dwSizeOfRawData;
  uint32_t dwPointerToRawData;
  uint32_t dwCharacteristics = 0;
};

// The default is a valid PE32 image whose entry point 0x1010 lies in its one
// section (RVA 0x1000, raw offset 0x200), 0x10 bytes past the header area,
// so the section walks answer rather than the header-area tests. Its
// optional header is cut to 0x60 bytes: only the fields the detector reads.
struct TestImageLayout {
  size_t cb = 0x2000;
  bool bPe32Plus = false;  // PE32+ (x86-64) instead of PE32 (i386)
  int32_t nLfanew = 0x40;
  uint16_t wMagic = PE_DOS_MAGIC;
  uint32_t dwPeSignature = PE_NT_SIGNATURE_VALUE;
  uint16_t wOptionalSize = 0x60;
  uint32_t dwEntry = 0x1010;
  uint32_t dwSectionAlignment = 0x1000;
  uint32_t dwFileAlignment = 0x200;
  std::vector<TestSection> sections = {{0x1000, 0x1000, 0x1000, 0x200}};
  int nSectionsField = -1;  // NumberOfSections; -1: the number of sections above

  // Data directory 4, the certificate table, written only when asked for.
  bool bCertificateDirectory = false;
  uint32_t dwCertificateTable = 0;
  uint32_t cbCertificateTable = 0;

  // Every byte i starts as (i * 7 + 3) instead of 0, so a digest sees every
  // byte it covers and misses every byte it skips.
  bool bPatternFill = false;

  // The remaining fields a loader needs (the DOS header as linkers write
  // it, image base, versions, sizes of image and headers, console
  // subsystem, stack and heap, 16 data directories), so the image runs as a
  // console program.
  bool bLoadable = false;

  uint64_t SectionTableOffset() const {
    return static_cast<uint64_t>(static_cast<uint32_t>(nLfanew)) + PE_NT_FIXED_SIZE + wOptionalSize;
  }
  // Where data directory 4 lies: e_lfanew + 152 (PE32) or + 168 (PE32+).
  uint64_t CertificateDirectoryOffset() const {
    return static_cast<uint64_t>(static_cast<uint32_t>(nLfanew)) + PeCertDirOffset(bPe32Plus);
  }
};

class TestImage {
 public:
  explicit TestImage(const TestImageLayout& layout);

  void Put8(uint64_t off, uint32_t v);
  void Put16(uint64_t off, uint32_t v) { PutLe16(m_bytes, off, v); }
  void Put32(uint64_t off, uint32_t v) { PutLe32(m_bytes, off, v); }
  void PutBytes(uint64_t off, const uint8_t* pb, size_t cb);

  const std::vector<uint8_t>& Bytes() const { return m_bytes; }
  const uint8_t* Data() const { return m_bytes.data(); }
  size_t Size() const { return m_bytes.size(); }

 private:
  std::vector<uint8_t> m_bytes;
};

// An image laid out as a signed file is: the standard optional header (224
// bytes, or 240 for PE32+), nSections section headers, cbBody bytes, then a
// certificate table of cbTable bytes that ends the file. With cbTable 0 the
// directory entry is zero. Every other byte is the running pattern.
struct TestSignedLayout {
  bool bPe32Plus = false;
  uint32_t dwLfanew = 0x80;
  uint16_t nSections = 1;
  uint32_t cbBody = 256;
  uint32_t cbTable = 16;

  uint32_t CertificateDirectoryOffset() const { return dwLfanew + PeCertDirOffset(bPe32Plus); }
  uint32_t HeadersSize() const {
    return dwLfanew + PeNtHeadersSize(bPe32Plus) + PE_SECTION_HEADER_SIZE * nSections;
  }
  uint32_t TableOffset() const { return HeadersSize() + cbBody; }
};
std::vector<uint8_t> BuildSignedTestImage(const TestSignedLayout& layout);

// A runnable console program: headers padded to PROGRAM_HEADERS_SIZE bytes,
// then one code section of cbCode bytes (rounded up to the file alignment,
// 0x200) at RVA 0x1000 whose entry point, its first byte, holds the bytes of
// code. NT headers at dwLfanew.
constexpr uint32_t PROGRAM_HEADERS_SIZE = 0x200;
// The file size of such a program with a section of cbCode bytes.
uint32_t ProgramImageSize(uint32_t cbCode);
std::vector<uint8_t> BuildProgramImage(bool bPe32Plus, uint32_t dwLfanew,
                                       const std::vector<uint8_t>& code, uint32_t cbCode);
