#include "program/detect/find_pattern.h"

#include <cstring>

#include "program/detect/code_signatures.h"

namespace {

constexpr uint32_t PATTERN_START_POSITIONS = 16;
static_assert(PATTERN_WINDOW_SIZE == PATTERN_START_POSITIONS - 1 + CODE_SIGNATURE_SIZE);

}  // namespace

bool FindPattern64(const PeImageView& view, uint32_t dwWindow, const uint8_t* pPattern, uint32_t* pdwFound) {
  if (view.pPages == nullptr || dwWindow >= view.cbFile) return false;
  // Only the part of the window inside the file is read: positions that
  // would run past its end are no match.
  uint32_t cbWindow = view.cbFile - dwWindow < PATTERN_WINDOW_SIZE ? view.cbFile - dwWindow : PATTERN_WINDOW_SIZE;
  if (cbWindow < CODE_SIGNATURE_SIZE) return false;
  uint8_t rgbWindow[PATTERN_WINDOW_SIZE];
  if (!view.pPages->ReadWindow(dwWindow, cbWindow, rgbWindow)) return false;
  for (uint32_t dwStart = 0; dwStart + CODE_SIGNATURE_SIZE <= cbWindow; ++dwStart) {
    if (std::memcmp(rgbWindow + dwStart, pPattern, CODE_SIGNATURE_SIZE) == 0) {
      if (pdwFound != nullptr) *pdwFound = dwWindow + dwStart;
      return true;
    }
  }
  return false;
}
