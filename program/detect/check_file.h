// Whether one file on disk is the worm: a well-formed PE image whose entry
// point lies inside its sections and which holds one of the worm's code
// signatures at its place. The file is opened for reading, shared for
// reading only, and never changed.
#pragma once

#include "platform/text16.h"

// 1 when the file is the worm; -1 in every other case (cannot be opened or
// mapped, larger than 4,000,000 bytes, not a valid image, no signature).
// The file is mapped read-only and read under the read-fault guard.
int CheckFile(const Char16* pszPath);

// The same answer from reads of just the bytes the check needs (headers,
// section table, the code windows), without a mapping: for scanners that
// check files on many threads at once. A read that fails or comes back
// short answers as a fault under the view does.
int CheckFileByReads(const Char16* pszPath);
