// Whether any of the code signatures lies within 16 bytes of its offset.
#pragma once

#include "program/detect/pe_image_view.h"

// 1 when a signature is found, -1 otherwise. A signature whose offset the
// file does not reach is not tried.
int MatchCodeSignatures(const PeImageView& view);
