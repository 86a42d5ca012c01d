// PE header fields of the detector's view, read through the bounded loads of
// common/little_endian.h: a field that does not lie wholly inside the file
// is not read.
#pragma once

#include <cstdint>

#include "common/little_endian.h"
#include "program/detect/pe_image_view.h"

// Field offsets inside the headers.
constexpr uint32_t PE_DOS_LFANEW = 0x3C;
constexpr uint32_t PE_NT_SIGNATURE = 0;
constexpr uint32_t PE_NT_NUMBER_OF_SECTIONS = 6;
constexpr uint32_t PE_NT_SIZE_OF_OPTIONAL_HEADER = 20;
constexpr uint32_t PE_NT_ENTRY_POINT = 40;
constexpr uint32_t PE_NT_SECTION_ALIGNMENT = 56;
constexpr uint32_t PE_NT_FIXED_SIZE = 24;  // signature and file header
constexpr uint32_t PE_SECTION_HEADER_SIZE = 40;
constexpr uint32_t PE_SECTION_VIRTUAL_SIZE = 8;
constexpr uint32_t PE_SECTION_VIRTUAL_ADDRESS = 12;
constexpr uint32_t PE_SECTION_SIZE_OF_RAW_DATA = 16;
constexpr uint32_t PE_SECTION_POINTER_TO_RAW_DATA = 20;

inline bool IsInFile(const PeImageView& view, uint64_t qwOffset, uint64_t cb) {
  return IsInBounds(view.cbFile, qwOffset, cb);
}

// Where p lies in the file; only for pointers the checks set inside the view.
inline uint64_t FileOffsetOf(const PeImageView& view, const uint8_t* p) {
  return static_cast<uint64_t>(p - view.pBase);
}

// The bounded reads of common/little_endian.h over the view, widened to the
// 32-bit fields the checks keep.
inline bool Read16(const PeImageView& view, uint64_t qwOffset, uint32_t* pdwValue) {
  uint16_t wValue = 0;
  if (!Read16(view.pBase, view.cbFile, qwOffset, &wValue)) return false;
  *pdwValue = wValue;
  return true;
}

inline bool Read32(const PeImageView& view, uint64_t qwOffset, uint32_t* pdwValue) {
  return Read32(view.pBase, view.cbFile, qwOffset, pdwValue);
}

// A field of the NT headers; pNtHeaders must be set.
inline bool ReadNtU32(const PeImageView& view, uint32_t dwField, uint32_t* pdwValue) {
  return Read32(view, FileOffsetOf(view, view.pNtHeaders) + dwField, pdwValue);
}

struct SectionHeader {
  uint32_t dwVirtualSize;
  uint32_t dwVirtualAddress;
  uint32_t dwSizeOfRawData;
  uint32_t dwPointerToRawData;
};

// Section header i of the table at pFirstSection; false when the header
// does not lie wholly inside the file.
inline bool ReadSectionHeader(const PeImageView& view, uint32_t i, SectionHeader* pHeader) {
  uint64_t qwOffset = FileOffsetOf(view, view.pFirstSection) + uint64_t{i} * PE_SECTION_HEADER_SIZE;
  if (!IsInFile(view, qwOffset, PE_SECTION_HEADER_SIZE)) return false;
  const uint8_t* p = view.pBase + qwOffset;
  pHeader->dwVirtualSize = Load32(p + PE_SECTION_VIRTUAL_SIZE);
  pHeader->dwVirtualAddress = Load32(p + PE_SECTION_VIRTUAL_ADDRESS);
  pHeader->dwSizeOfRawData = Load32(p + PE_SECTION_SIZE_OF_RAW_DATA);
  pHeader->dwPointerToRawData = Load32(p + PE_SECTION_POINTER_TO_RAW_DATA);
  return true;
}
