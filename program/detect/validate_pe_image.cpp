/*
 * Checks the headers from the front, then puts the entry point through all three section lookups.
 * Those lookups depend on dwNtHeaders, nSections and dwFirstSection, so the view is filled before
 * they run. A refused image can leave the view partly filled.
 */
#include "program/detect/validate_pe_image.h"

#include <cstdint>

#include "program/detect/pe_fields.h"
#include "program/detect/section_lookup.h"

namespace {

constexpr uint32_t PE_MIN_FILE_SIZE = 313;

bool ValidateHeaders(PeImageView& view) {
  uint32_t dwValue = 0;
  if (!Read16(view, 0, &dwValue) || dwValue != PE_DOS_MAGIC) return false;
  if (!Read32(view, PE_DOS_OFFSET_LFANEW, &dwValue)) return false;
  int32_t nLfanew = static_cast<int32_t>(dwValue);
  // As a signed value, 0x80000000 and above is refused as negative. The half rounds down: a
  // 1001-byte file allows 500 but not 501.
  if (nLfanew <= 0 || static_cast<uint32_t>(nLfanew) > view.cbFile / 2) return false;
  uint64_t qwNt = static_cast<uint32_t>(nLfanew);
  view.dwNtHeaders = static_cast<uint32_t>(qwNt);
  if (!ReadNtU32(view, PE_NT_OFFSET_SIGNATURE, &dwValue) || dwValue != PE_NT_SIGNATURE_VALUE) return false;

  uint32_t dwOptionalSize = 0;
  if (!Read16(view, qwNt + PE_NT_OFFSET_SIZE_OF_OPTIONAL_HEADER, &dwOptionalSize)) return false;
  uint64_t qwTable = qwNt + PE_NT_FIXED_SIZE + dwOptionalSize;
  // Only the table's start is held to the size here; each header is bounded
  // when a lookup reads it.
  if (qwTable > view.cbFile) return false;
  if (!Read16(view, qwNt + PE_NT_OFFSET_NUMBER_OF_SECTIONS, &view.nSections)) return false;
  view.dwFirstSection = static_cast<uint32_t>(qwTable);

  uint32_t dwEntry = 0;
  if (!ReadNtU32(view, PE_NT_OFFSET_ENTRY_POINT, &dwEntry) || dwEntry == 0) return false;
  if (!IsRvaInSection(view, dwEntry)) return false;
  uint32_t dwEntryOffset = RvaToFileOffset(view, dwEntry);
  // 0 is the conversion's failure answer, and the offset test could accept it if a section's raw
  // data began at 0.
  if (dwEntryOffset == 0) return false;
  return IsFileOffsetInSection(view, dwEntryOffset);
}

}  // namespace

bool ValidatePeImage(PeImageView& view) {
  if (view.pPages == nullptr || view.cbFile == 0) return false;
  if (view.cbFile < PE_MIN_FILE_SIZE) return false;
  return ValidateHeaders(view);
}
