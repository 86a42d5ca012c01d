#include "program/detect/check_image.h"

#include "program/detect/match_code_signatures.h"
#include "program/detect/pe_image_view.h"
#include "program/detect/validate_pe_image.h"

int CheckImage(const uint8_t* pBase, size_t cb) {
  if (pBase == nullptr || cb == 0 || cb > DETECT_MAX_FILE_SIZE) return -1;
  PeImageView view;
  view.pBase = pBase;
  view.cbFile = static_cast<uint32_t>(cb);
  if (!ValidatePeImage(view)) return -1;
  return MatchCodeSignatures(view);
}
