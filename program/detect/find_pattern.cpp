#include "program/detect/find_pattern.h"

#include <cstring>

#include "program/detect/code_signatures.h"
#include "program/detect/guarded_view.h"
#include "program/detect/pe_fields.h"

namespace {

constexpr uint32_t PATTERN_START_POSITIONS = 16;

const uint8_t* Search(const PeImageView& view, uint64_t qwWindow, const uint8_t* pPattern) {
  for (uint32_t dwStart = 0; dwStart < PATTERN_START_POSITIONS; ++dwStart) {
    // Later positions end later still: none of them fits either.
    if (!IsInFile(view, qwWindow + dwStart, CODE_SIGNATURE_SIZE)) return nullptr;
    const uint8_t* p = view.pBase + qwWindow + dwStart;
    if (std::memcmp(p, pPattern, CODE_SIGNATURE_SIZE) == 0) return p;
  }
  return nullptr;
}

}  // namespace

const uint8_t* FindPattern64(const PeImageView& view, const uint8_t* pWindow, const uint8_t* pPattern) {
  if (pWindow == nullptr || view.pBase == nullptr) return nullptr;
  // A window outside the view is compared as addresses, never dereferenced.
  uintptr_t uWindow = reinterpret_cast<uintptr_t>(pWindow);
  uintptr_t uBase = reinterpret_cast<uintptr_t>(view.pBase);
  if (uWindow < uBase || uWindow - uBase > view.cbFile) return nullptr;
  uint64_t qwWindow = uWindow - uBase;
  return ReadViewGuarded(view, static_cast<const uint8_t*>(nullptr),
                         [&] { return Search(view, qwWindow, pPattern); });
}
