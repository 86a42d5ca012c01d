// Whether one file on disk is the worm: a well-formed PE image whose entry
// point lies inside its sections and which holds one of the worm's code
// signatures at its place. The file is mapped read-only, shared for reading
// only, and never changed.
#pragma once

#include "platform/text16.h"

// 1 when the file is the worm; -1 in every other case (cannot be opened or
// mapped, larger than 4,000,000 bytes, not a valid image, no signature).
int CheckFile(const Char16* pszPath);
