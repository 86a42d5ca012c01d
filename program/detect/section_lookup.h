// Where an RVA or a file offset lies among the image's sections. Each
// walks the section table in order and stops at the first section that
// answers; a section header not wholly inside the file, or one that cannot
// be read, gives the negative answer. The three measure a section differently: the
// conversion by the virtual size rounded up to the section alignment, the
// RVA test by the raw size laid at the virtual address, the offset test by
// the raw size laid at the raw offset.
//
// The view's dwNtHeaders, nSections and dwFirstSection must have been set by
// ValidatePeImage.
#pragma once

#include <cstdint>

#include "program/detect/pe_image_view.h"

// The file offset of an RVA; 0 when no section holds it, or when the offset
// would not fit in 32 bits.
uint32_t RvaToFileOffset(const PeImageView& view, uint32_t dwRva);

// Both tests first take any value from 1 up to the first section's raw
// offset as inside (the header area), then look at each section.
bool IsRvaInSection(const PeImageView& view, uint32_t dwRva);
bool IsFileOffsetInSection(const PeImageView& view, uint32_t dwOffset);
