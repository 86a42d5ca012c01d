// PE header fields of the image under test, read through its page source:
// a field that does not lie wholly inside the file is not read.
#pragma once

#include <cstdint>

#include "common/little_endian.h"
#include "common/pe_layout.h"
#include "program/detect/pe_image_view.h"

inline bool IsInFile(const PeImageView& view, uint64_t qwOffset, uint64_t cb) {
  return IsInBounds(view.cbFile, qwOffset, cb);
}

// Header fields, read through the view's page source and widened to the
// 32-bit values the checks keep; false when the field cannot be read whole.
inline bool Read16(const PeImageView& view, uint64_t qwOffset, uint32_t* pdwValue) {
  uint8_t rgb[2];
  if (!IsInFile(view, qwOffset, sizeof rgb) || !view.pPages->ReadHeaders(qwOffset, sizeof rgb, rgb)) return false;
  *pdwValue = Load16(rgb);
  return true;
}

inline bool Read32(const PeImageView& view, uint64_t qwOffset, uint32_t* pdwValue) {
  uint8_t rgb[4];
  if (!IsInFile(view, qwOffset, sizeof rgb) || !view.pPages->ReadHeaders(qwOffset, sizeof rgb, rgb)) return false;
  *pdwValue = Load32(rgb);
  return true;
}

// A field of the NT headers; dwNtHeaders must be set.
inline bool ReadNtU32(const PeImageView& view, uint32_t dwField, uint32_t* pdwValue) {
  return Read32(view, uint64_t{view.dwNtHeaders} + dwField, pdwValue);
}

struct SectionHeader {
  uint32_t dwVirtualSize;
  uint32_t dwVirtualAddress;
  uint32_t dwSizeOfRawData;
  uint32_t dwPointerToRawData;
};

// Section header i of the table at dwFirstSection; false when the header
// does not lie wholly inside the file or cannot be read.
inline bool ReadSectionHeader(const PeImageView& view, uint32_t i, SectionHeader* pHeader) {
  uint64_t qwOffset = uint64_t{view.dwFirstSection} + uint64_t{i} * PE_SECTION_HEADER_SIZE;
  uint8_t rgb[PE_SECTION_HEADER_SIZE];
  if (!IsInFile(view, qwOffset, sizeof rgb) || !view.pPages->ReadHeaders(qwOffset, sizeof rgb, rgb)) return false;
  pHeader->dwVirtualSize = Load32(rgb + PE_SECTION_OFFSET_VIRTUAL_SIZE);
  pHeader->dwVirtualAddress = Load32(rgb + PE_SECTION_OFFSET_VIRTUAL_ADDRESS);
  pHeader->dwSizeOfRawData = Load32(rgb + PE_SECTION_OFFSET_SIZE_OF_RAW_DATA);
  pHeader->dwPointerToRawData = Load32(rgb + PE_SECTION_OFFSET_POINTER_TO_RAW_DATA);
  return true;
}
