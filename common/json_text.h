// JSON string literals from UTF-16 text. Quotation marks, backslashes and
// control characters are escaped; other characters go out as UTF-8. A lone
// surrogate cannot be UTF-8, so it goes out as its \uXXXX escape: the stray
// bytes of a POSIX file name (carried as U+DC80 + byte) stay recoverable
// and the output stays valid UTF-8.
#pragma once

#include <string>

#include "platform/text16.h"

// The quoted literal, quotation marks included.
std::string JsonString(std::u16string_view text);
