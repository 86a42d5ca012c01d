/*
 * One PeImageView over the pages goes through validation, then the signature search; the in-memory
 * entry rejects null, empty or oversized buffers before making pages of them.
 */
#include "program/detect/check_image.h"

#include "program/detect/mapped_pages.h"
#include "program/detect/match_code_signatures.h"
#include "program/detect/validate_pe_image.h"

int CheckImagePages(CImagePages& pages) {
  PeImageView view(pages);
  if (view.cbFile == 0) return -1;
  if (!ValidatePeImage(view)) return -1;
  return MatchCodeSignatures(view);
}

int CheckImage(const uint8_t* pBase, size_t cb) {
  if (pBase == nullptr || cb == 0 || cb > DETECT_MAX_FILE_SIZE) return -1;
  CMappedPages pages(pBase, cb);
  return CheckImagePages(pages);
}
