// Looks for a 64-byte code pattern at the 16 start positions window,
// window + 1, ..., window + 15 of the view.
#pragma once

#include <cstdint>

#include "program/detect/pe_image_view.h"

// The first position where all 64 bytes equal the pattern, or null. A
// position whose 64 bytes do not lie wholly inside the file is no match, and
// a read fault in the view answers null.
const uint8_t* FindPattern64(const PeImageView& view, const uint8_t* pWindow, const uint8_t* pPattern);
