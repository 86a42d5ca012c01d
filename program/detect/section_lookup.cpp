#include "program/detect/section_lookup.h"

#include "program/detect/pe_fields.h"

uint32_t RvaToFileOffset(const PeImageView& view, uint32_t dwRva) {
  uint32_t dwAlignment = 0;
  if (!ReadNtU32(view, PE_NT_OFFSET_SECTION_ALIGNMENT, &dwAlignment)) return 0;
  for (uint32_t i = 0; i < view.nSections; ++i) {
    SectionHeader header;
    if (!ReadSectionHeader(view, i, &header)) return 0;
    uint64_t qwSpan = header.dwVirtualSize;
    if (dwAlignment != 0 && header.dwVirtualSize % dwAlignment != 0) {
      qwSpan = (uint64_t{header.dwVirtualSize / dwAlignment} + 1) * dwAlignment;
    }
    if (header.dwVirtualAddress <= dwRva && dwRva < header.dwVirtualAddress + qwSpan) {
      uint64_t qwOffset = uint64_t{header.dwPointerToRawData} + (dwRva - header.dwVirtualAddress);
      return qwOffset <= UINT32_MAX ? static_cast<uint32_t>(qwOffset) : 0;
    }
  }
  return 0;
}

namespace {

// bRaw: measure sections at their raw offset instead of their virtual address.
bool IsInSection(const PeImageView& view, uint32_t dwValue, bool bRaw) {
  // The header-area test looks at the first header even for an empty table,
  // but only where it lies inside the file.
  SectionHeader header;
  if (!ReadSectionHeader(view, 0, &header)) return false;
  if (dwValue != 0 && dwValue <= header.dwPointerToRawData) return true;
  for (uint32_t i = 0; i < view.nSections; ++i) {
    if (!ReadSectionHeader(view, i, &header)) return false;
    uint32_t dwStart = bRaw ? header.dwPointerToRawData : header.dwVirtualAddress;
    if (dwStart <= dwValue && dwValue < uint64_t{dwStart} + header.dwSizeOfRawData) return true;
  }
  return false;
}

}  // namespace

bool IsRvaInSection(const PeImageView& view, uint32_t dwRva) { return IsInSection(view, dwRva, false); }

bool IsFileOffsetInSection(const PeImageView& view, uint32_t dwOffset) { return IsInSection(view, dwOffset, true); }
