// The PE file layout, written down once for the detector, the signature
// routes and the image builder. Names say what a number is:
//   PE_DOS_OFFSET_*   offset from the start of the file
//   PE_NT_OFFSET_*    offset from the NT headers (e_lfanew, "L")
//   PE_SECTION_OFFSET_* offset inside one section header
//   *_SIZE            a length in bytes; anything else is a field's value.
#pragma once

#include <cstdint>

// Values.
constexpr uint16_t PE_DOS_MAGIC = 0x5A4D;                // "MZ"
constexpr uint32_t PE_NT_SIGNATURE_VALUE = 0x00004550;   // "PE\0\0"
constexpr uint16_t PE_MAGIC_PE32 = 0x10B;
constexpr uint16_t PE_MAGIC_PE32PLUS = 0x20B;

// The DOS header.
constexpr uint32_t PE_DOS_OFFSET_LFANEW = 0x3C;

// The NT headers: signature, file header (20 bytes), optional header.
constexpr uint32_t PE_NT_OFFSET_SIGNATURE = 0;
constexpr uint32_t PE_NT_OFFSET_MACHINE = 4;
constexpr uint32_t PE_NT_OFFSET_NUMBER_OF_SECTIONS = 6;
constexpr uint32_t PE_NT_OFFSET_SIZE_OF_OPTIONAL_HEADER = 20;
constexpr uint32_t PE_NT_OFFSET_CHARACTERISTICS = 22;
constexpr uint32_t PE_NT_FIXED_SIZE = 24;  // signature and file header
constexpr uint32_t PE_NT_OFFSET_OPTIONAL_HEADER = PE_NT_FIXED_SIZE;
constexpr uint32_t PE_NT_OFFSET_MAGIC = PE_NT_OFFSET_OPTIONAL_HEADER;  // optional header Magic
constexpr uint32_t PE_NT_OFFSET_ENTRY_POINT = 40;
constexpr uint32_t PE_NT_OFFSET_SECTION_ALIGNMENT = 56;
constexpr uint32_t PE_NT_OFFSET_CHECKSUM = 88;

// The standard optional header (16 data directories) and where the NT
// headers end with it.
constexpr uint32_t PE_OPTIONAL_HEADER_SIZE32 = 224;
constexpr uint32_t PE_OPTIONAL_HEADER_SIZE64 = 240;
constexpr uint32_t PE_NT_HEADERS_SIZE32 = PE_NT_FIXED_SIZE + PE_OPTIONAL_HEADER_SIZE32;  // 248
constexpr uint32_t PE_NT_HEADERS_SIZE64 = PE_NT_FIXED_SIZE + PE_OPTIONAL_HEADER_SIZE64;  // 264

// Data directories: 8 bytes each, VirtualAddress then Size. The
// certificate table's (directory 4) holds a file offset, not an RVA.
constexpr uint32_t PE_DATA_DIRECTORY_SIZE = 8;
constexpr uint32_t PE_NT_OFFSET_CERT_DIR32 = 152;
constexpr uint32_t PE_NT_OFFSET_CERT_DIR64 = 168;

// Any Magic but PE32+'s is read with the PE32 layout.
constexpr bool IsPe32PlusMagic(uint32_t wMagic) { return wMagic == PE_MAGIC_PE32PLUS; }
constexpr uint32_t PeCertDirOffset(bool bPe32Plus) {
  return bPe32Plus ? PE_NT_OFFSET_CERT_DIR64 : PE_NT_OFFSET_CERT_DIR32;
}
constexpr uint32_t PeNtHeadersSize(bool bPe32Plus) {
  return bPe32Plus ? PE_NT_HEADERS_SIZE64 : PE_NT_HEADERS_SIZE32;
}

// One section header.
constexpr uint32_t PE_SECTION_HEADER_SIZE = 40;
constexpr uint32_t PE_SECTION_OFFSET_VIRTUAL_SIZE = 8;
constexpr uint32_t PE_SECTION_OFFSET_VIRTUAL_ADDRESS = 12;
constexpr uint32_t PE_SECTION_OFFSET_SIZE_OF_RAW_DATA = 16;
constexpr uint32_t PE_SECTION_OFFSET_POINTER_TO_RAW_DATA = 20;
constexpr uint32_t PE_SECTION_OFFSET_CHARACTERISTICS = 36;
