// The worm test on a file's bytes, wherever they come from: the same rules
// for the dialog's mapped view and for the console scanner's reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "program/detect/pe_image_view.h"

// 1 when the image is the worm (ValidatePeImage, then MatchCodeSignatures),
// -1 otherwise (empty or larger than the file limit included).
int CheckImagePages(CImagePages& pages);

// The same on cb bytes at pBase already in memory.
int CheckImage(const uint8_t* pBase, size_t cb);
