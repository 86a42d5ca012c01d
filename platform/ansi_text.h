// Text in the system's active ANSI code page, the encoding of paths and
// names that cross the library's exports. On Windows that is CP_ACP; POSIX
// systems take UTF-8 for it (with the byte-preserving rules of text16.h).
// Both directions write into fixed caller buffers and allocate nothing on
// Windows.
#pragma once

#include <cstddef>

#include "platform/text16.h"

// Zero-terminated ANSI text into cchOut UTF-16 units, terminator included.
// False when it does not fit (pszOut is then unspecified).
bool AnsiToUtf16(const char* psz, Char16* pszOut, size_t cchOut);

// cch UTF-16 units (no terminator needed) to ANSI bytes, without a
// terminator. Returns the number of bytes written, or 0 when they do not
// fit in cbOut or cch is 0. Unmappable characters take the code page's
// default character.
size_t Utf16ToAnsi(const Char16* pch, size_t cch, char* pbOut, size_t cbOut);
