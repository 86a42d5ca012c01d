// The absolute form of a path as the system makes it (GetFullPathNameW:
// the working folder put in front, "." and ".." folded, "/" made "\");
// empty when the system cannot. Win32 only.
#pragma once

#include "platform/text16.h"

String16 Win32FullPath(const Char16* pszPath);
