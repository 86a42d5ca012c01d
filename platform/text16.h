// UTF-16 text of the portable core, and its exchange with UTF-8 bytes.
//
// POSIX file names are bytes, not always UTF-8. They cross into UTF-16 with
// each byte that is not part of valid UTF-8 carried as a lone low surrogate
// U+DC80..U+DCFF, and back out to the very same bytes, so any name the core
// receives can be opened again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using Char16 = char16_t;
using String16 = std::u16string;

// Bytes to UTF-16; invalid UTF-8 bytes become U+DC80 + byte.
String16 Utf8ToString16(std::string_view bytes);

// UTF-16 to bytes; U+DC80..U+DCFF alone become the byte they carry, any other
// unpaired surrogate becomes U+FFFD.
std::string String16ToUtf8(std::u16string_view text);

// The one UTF-8 decoder: the character at the start of bytes, strictly
// (shortest form, no surrogate, at most U+10FFFF). Its length in bytes (1
// to 4) with *pCodePoint set, or 0 when the bytes there are not one.
size_t DecodeUtf8(std::string_view bytes, uint32_t* pCodePoint);

// Appends a code point decoded so (one unit, or a surrogate pair).
void AppendUtf16(String16* pstr, uint32_t nCodePoint);

// The character that separates the parts of a path.
#ifdef _WIN32
constexpr Char16 PATH_SEPARATOR = u'\\';
#else
constexpr Char16 PATH_SEPARATOR = u'/';
#endif

// UTF-16 surrogate halves.
constexpr bool IsHighSurrogate(Char16 c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(Char16 c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Length of a NUL-terminated UTF-16 string.
size_t Length16(const Char16* psz);

// True when text holds exactly the characters of ascii (7-bit text).
bool EqualsAscii(std::u16string_view text, std::string_view ascii);
