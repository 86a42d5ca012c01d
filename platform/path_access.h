// Whether a path named on a command line can be scanned: a folder that can
// be listed, or a file that can be opened for reading. Answers true, or
// false with the system's own words for why not (no such file, access
// denied, ...) in *pstrReason.
#pragma once

#include "platform/text16.h"

bool CanOpenPath(const Char16* pszPath, String16* pstrReason);
