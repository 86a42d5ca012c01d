/*
 * Assembles PE files in a byte vector by storing one field after another at its offset. The
 * TestImage constructor does the layout work: fill first, then headers, section table and
 * certificate directory, and last the loader fields, so a later store wins where two overlap.
 * BuildSignedTestImage and BuildProgramImage each describe their image in a TestImageLayout and
 * return the resulting bytes. The stores check the vector's size themselves, so offsets are passed
 * in unchecked.
 */
#include "samples/pe_builder.h"

namespace {

constexpr uint32_t PROGRAM_ALIGNMENT = 0x200;
constexpr uint32_t PROGRAM_SECTION_RVA = 0x1000;

// Rounds up to a multiple of align, which must not be 0: with 0x200, 1 gives 0x200, 0x200 stays,
// 0x201 gives 0x400, and 0 stays 0.
uint32_t AlignUp(uint32_t n, uint32_t align) { return (n + align - 1) / align * align; }

}  // namespace

void PutLe16(std::vector<uint8_t>& bytes, uint64_t off, uint32_t v) {
  for (uint64_t i = 0; i < 2; ++i) {
    // Checked byte by byte: a value that straddles the end keeps its low bytes, so at size - 1
    // only the lowest is stored.
    if (off + i < bytes.size()) bytes[off + i] = static_cast<uint8_t>(v >> (8 * i));
  }
}

void PutLe32(std::vector<uint8_t>& bytes, uint64_t off, uint32_t v) {
  for (uint64_t i = 0; i < 4; ++i) {
    if (off + i < bytes.size()) bytes[off + i] = static_cast<uint8_t>(v >> (8 * i));
  }
}

TestImage::TestImage(const TestImageLayout& layout) : m_bytes(layout.cb, 0) {
  if (layout.bPatternFill) {
    for (size_t i = 0; i < m_bytes.size(); ++i) m_bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  }
  Put16(0, layout.wMagic);
  Put32(PE_DOS_OFFSET_LFANEW, static_cast<uint32_t>(layout.nLfanew));
  // Through uint32_t a negative nLfanew becomes a large offset, -1 giving 0xFFFFFFFF; the 64-bit
  // sums below then do not wrap back to the start of the image.
  const uint64_t nt = static_cast<uint32_t>(layout.nLfanew);
  const uint64_t opt = nt + PE_NT_OFFSET_OPTIONAL_HEADER;
  Put32(nt + PE_NT_OFFSET_SIGNATURE, layout.dwPeSignature);
  Put16(nt + PE_NT_OFFSET_MACHINE, layout.bPe32Plus ? 0x8664 : 0x14C);
  // An nSectionsField of 0 or more is stored as it is, even where it disagrees with the headers
  // the loop below writes.
  const uint32_t nSections = layout.nSectionsField >= 0 ? static_cast<uint32_t>(layout.nSectionsField)
                                                       : static_cast<uint32_t>(layout.sections.size());
  Put16(nt + PE_NT_OFFSET_NUMBER_OF_SECTIONS, nSections);
  Put16(nt + PE_NT_OFFSET_SIZE_OF_OPTIONAL_HEADER, layout.wOptionalSize);
  Put16(nt + PE_NT_OFFSET_MAGIC, layout.bPe32Plus ? PE_MAGIC_PE32PLUS : PE_MAGIC_PE32);
  Put32(nt + PE_NT_OFFSET_ENTRY_POINT, layout.dwEntry);
  Put32(nt + PE_NT_OFFSET_SECTION_ALIGNMENT, layout.dwSectionAlignment);
  Put32(opt + 36, layout.dwFileAlignment);
  uint64_t table = layout.SectionTableOffset();
  for (const TestSection& section : layout.sections) {
    Put32(table + PE_SECTION_OFFSET_VIRTUAL_SIZE, section.dwVirtualSize);
    Put32(table + PE_SECTION_OFFSET_VIRTUAL_ADDRESS, section.dwVirtualAddress);
    Put32(table + PE_SECTION_OFFSET_SIZE_OF_RAW_DATA, section.dwSizeOfRawData);
    Put32(table + PE_SECTION_OFFSET_POINTER_TO_RAW_DATA, section.dwPointerToRawData);
    if (section.dwCharacteristics != 0) {
      Put32(table + PE_SECTION_OFFSET_CHARACTERISTICS, section.dwCharacteristics);
    }
    table += PE_SECTION_HEADER_SIZE;
  }
  // The directory's offset ignores wOptionalSize: with PE32 and the default 0x60 it is nt + 152,
  // inside the first section header (from nt + 120), so a layout that wants both intact needs the
  // full optional header.
  if (layout.bCertificateDirectory) {
    Put32(layout.CertificateDirectoryOffset(), layout.dwCertificateTable);
    Put32(layout.CertificateDirectoryOffset() + 4, layout.cbCertificateTable);
  }
  if (!layout.bLoadable) return;

  // Sizes of the code and of the image follow from the sections; the
  // fields past the alignments differ between PE32 and PE32+ only in the
  // width of the image base and of the stack and heap sizes.
  uint32_t cbCode = layout.sections.empty() ? 0 : layout.sections.front().dwSizeOfRawData;
  uint32_t dwBaseOfCode = layout.sections.empty() ? 0 : layout.sections.front().dwVirtualAddress;
  // The headers take up the first 0x1000 bytes, so one section at 0x1000 with virtual size 0x200
  // and alignment 0x1000 gives 0x2000.
  uint32_t cbImage = PROGRAM_SECTION_RVA;
  for (const TestSection& section : layout.sections) {
    uint32_t dwEnd = section.dwVirtualAddress + AlignUp(section.dwVirtualSize, layout.dwSectionAlignment);
    if (dwEnd > cbImage) cbImage = dwEnd;
  }
  uint32_t cbHeaders = layout.sections.empty() ? PROGRAM_HEADERS_SIZE
                                               : layout.sections.front().dwPointerToRawData;
  // The DOS header as linkers write it (4D 5A 90 00 03 00 00 00 04 00): some
  // readers take only such a start for a PE image.
  Put16(2, 0x90);  // e_cblp
  Put16(4, 3);     // e_cp
  Put16(8, 4);     // e_cparhdr
  // Executable; large-address aware (PE32+) or 32-bit machine (PE32).
  Put16(nt + PE_NT_OFFSET_CHARACTERISTICS, layout.bPe32Plus ? 0x0022 : 0x0102);
  Put32(opt + 4, cbCode);
  Put32(opt + 20, dwBaseOfCode);
  // The PE32+ image base is 8 bytes wide and starts at 24, low half first; the PE32 one is 4 bytes
  // at 28.
  if (layout.bPe32Plus) {
    Put32(opt + 24, 0x40000000);  // ImageBase 0x140000000
    Put32(opt + 28, 0x1);
  } else {
    Put32(opt + 28, 0x00400000);
  }
  const uint32_t wVersion = layout.bPe32Plus ? 6 : 4;
  Put16(opt + 40, wVersion);  // MajorOperatingSystemVersion
  Put16(opt + 48, wVersion);  // MajorSubsystemVersion
  Put32(opt + 56, cbImage);
  Put32(opt + 60, cbHeaders);
  Put16(opt + 68, 3);  // console subsystem
  const uint32_t rgSizes[4] = {0x100000, 0x1000, 0x100000, 0x1000};  // stack, heap
  const uint64_t cbSizeField = layout.bPe32Plus ? 8 : 4;
  // Lands at 72, 80, 88, 96 for PE32+ and 72, 76, 80, 84 for PE32. The high halves of the wide
  // fields keep the fill, zero without bPatternFill.
  for (uint64_t i = 0; i < 4; ++i) Put32(opt + 72 + i * cbSizeField, rgSizes[i]);
  Put32(opt + 72 + 4 * cbSizeField + 4, 16);  // NumberOfRvaAndSizes
}

void TestImage::Put8(uint64_t off, uint32_t v) {
  if (off < m_bytes.size()) m_bytes[off] = static_cast<uint8_t>(v);
}

void TestImage::PutBytes(uint64_t off, const uint8_t* pb, size_t cb) {
  for (size_t i = 0; i < cb; ++i) Put8(off + i, pb[i]);
}

std::vector<uint8_t> BuildSignedTestImage(const TestSignedLayout& signed_layout) {
  TestImageLayout layout;
  // With the default layout the table starts at 128 + 248 + 40 + 256 = 672 and the file has 688
  // bytes.
  layout.cb = signed_layout.TableOffset() + signed_layout.cbTable;
  layout.bPe32Plus = signed_layout.bPe32Plus;
  layout.nLfanew = static_cast<int32_t>(signed_layout.dwLfanew);
  layout.wOptionalSize = signed_layout.bPe32Plus ? PE_OPTIONAL_HEADER_SIZE64 : PE_OPTIONAL_HEADER_SIZE32;
  layout.sections.clear();  // the section headers keep the pattern
  layout.nSectionsField = signed_layout.nSections;
  layout.bCertificateDirectory = true;
  layout.dwCertificateTable = signed_layout.cbTable ? signed_layout.TableOffset() : 0;
  layout.cbCertificateTable = signed_layout.cbTable;
  layout.bPatternFill = true;
  return TestImage(layout).Bytes();
}

uint32_t ProgramImageSize(uint32_t cbCode) {
  return PROGRAM_HEADERS_SIZE + AlignUp(cbCode, PROGRAM_ALIGNMENT);
}

std::vector<uint8_t> BuildProgramImage(bool bPe32Plus, uint32_t dwLfanew,
                                       const std::vector<uint8_t>& code, uint32_t cbCode) {
  // The longer of cbCode and the code itself decides: 3 code bytes with cbCode 0 give a 0x200-byte
  // section and a 0x400-byte file.
  const uint32_t cbFile =
      ProgramImageSize(cbCode > code.size() ? cbCode : static_cast<uint32_t>(code.size()));
  const uint32_t cbRaw = cbFile - PROGRAM_HEADERS_SIZE;
  TestImageLayout layout;
  layout.cb = cbFile;
  layout.bPe32Plus = bPe32Plus;
  layout.nLfanew = static_cast<int32_t>(dwLfanew);
  layout.wOptionalSize = bPe32Plus ? PE_OPTIONAL_HEADER_SIZE64 : PE_OPTIONAL_HEADER_SIZE32;
  layout.dwEntry = PROGRAM_SECTION_RVA;
  layout.dwSectionAlignment = PROGRAM_SECTION_RVA;
  layout.dwFileAlignment = PROGRAM_ALIGNMENT;
  layout.sections = {{cbRaw, PROGRAM_SECTION_RVA, cbRaw, PROGRAM_HEADERS_SIZE, 0x60000020}};
  layout.bLoadable = true;
  TestImage image(layout);
  static const uint8_t rgbName[] = {'.', 't', 'e', 'x', 't'};
  image.PutBytes(layout.SectionTableOffset(), rgbName, sizeof rgbName);
  // Headers and section table must end by 0x200, or the code overwrites them: dwLfanew may be at
  // most 0xE0 for PE32 and 0xD0 for PE32+.
  image.PutBytes(PROGRAM_HEADERS_SIZE, code.data(), code.size());
  return image.Bytes();
}
