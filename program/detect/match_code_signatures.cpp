/*
 * Tries the signatures in table order, each near its own offset, and stops at the first one found.
 */
#include "program/detect/match_code_signatures.h"

#include "program/detect/code_signatures.h"
#include "program/detect/find_pattern.h"

int MatchCodeSignatures(const PeImageView& view) {
  for (const CodeSignature& signature : CODE_SIGNATURES) {
    if (view.cbFile <= signature.dwOffset) continue;
    if (FindPattern64(view, signature.dwOffset, signature.rgbPattern)) return 1;
  }
  return -1;
}
