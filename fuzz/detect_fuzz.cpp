// Arbitrary bytes as a file image: the header checks, the section lookups
// and the signature search must stay inside the bytes given, and the whole
// check must agree with its parts.
#include <cstddef>
#include <cstdint>

#include "program/detect/check_image.h"
#include "program/detect/match_code_signatures.h"
#include "program/detect/pe_fields.h"
#include "program/detect/pe_image_view.h"
#include "program/detect/section_lookup.h"
#include "program/detect/validate_pe_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t cb) {
  if (cb == 0 || cb > DETECT_MAX_FILE_SIZE) return 0;
  PeImageView view;
  view.pBase = pData;
  view.cbFile = static_cast<uint32_t>(cb);
  bool bValid = ValidatePeImage(view);
  // The search runs on any bytes, image or not.
  int nMatch = MatchCodeSignatures(view);

  if (view.pFirstSection != nullptr) {
    // The lookups on values the input chooses: its last eight bytes.
    uint32_t dwA = cb >= 4 ? Load32(pData + cb - 4) : 0;
    uint32_t dwB = cb >= 8 ? Load32(pData + cb - 8) : 0;
    uint32_t dwOffset = RvaToFileOffset(view, dwA);
    // With no sections nothing converts.
    if (view.nSections == 0 && dwOffset != 0) __builtin_trap();
    volatile bool bSink = IsRvaInSection(view, dwB);
    bSink = IsFileOffsetInSection(view, dwOffset);
    (void)bSink;
  }
  if (CheckImage(pData, cb) != (bValid ? nMatch : -1)) __builtin_trap();
  return 0;
}
