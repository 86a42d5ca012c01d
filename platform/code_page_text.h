// UTF-16 to the system's ANSI code page (Win32: CP_ACP; POSIX: the
// character set of the current LC_CTYPE locale). A character the code page
// lacks becomes its default replacement character ('?' on POSIX).
#pragma once

#include <string>
#include <string_view>

std::string String16ToCodePage(std::u16string_view text);
