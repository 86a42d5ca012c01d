// Text in the system's active ANSI code page: the encoding of the paths and
// names that cross the library's exports, and of the scan log.
//
// On Windows that is CP_ACP. On POSIX it is the character set of the current
// LC_CTYPE locale (nl_langinfo(CODESET)): UTF-8 in a UTF-8 locale, with the
// byte-preserving rules of text16.h (a file name byte that is not UTF-8
// comes back as that byte); ASCII in the "C" locale; GBK in a GBK locale.
// A character the code page lacks becomes its default character ('?' on
// POSIX), in either direction.
//
// The two buffer forms write into fixed caller buffers and allocate nothing
// on Windows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/text16.h"

// Zero-terminated ANSI text into cchOut UTF-16 units, terminator included.
// False when it does not fit (pszOut is then unspecified).
bool AnsiToUtf16(const char* psz, Char16* pszOut, size_t cchOut);

// cch UTF-16 units (no terminator needed) to ANSI bytes, without a
// terminator. Returns the number of bytes written, or 0 when they do not
// fit in cbOut or cch is 0.
size_t Utf16ToAnsi(const Char16* pch, size_t cch, char* pbOut, size_t cbOut);

// The same conversion into a string of any length.
std::string String16ToAnsi(std::u16string_view text);
