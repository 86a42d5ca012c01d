// Looks for a 64-byte code pattern at the 16 start positions window,
// window + 1, ..., window + 15 of the file: the bytes from window to
// window + 78, read as one window.
#pragma once

#include <cstdint>

#include "program/detect/pe_image_view.h"

// Bytes a window covers: 15 further starts after the first, 64 bytes each.
constexpr uint32_t PATTERN_WINDOW_SIZE = 79;

// Whether all 64 bytes equal the pattern at some start position; the first
// such position in *pdwFound when it is given. A position whose 64 bytes do
// not lie wholly inside the file is no match, and a window that cannot be
// read holds none.
bool FindPattern64(const PeImageView& view, uint32_t dwWindow, const uint8_t* pPattern,
                   uint32_t* pdwFound = nullptr);
