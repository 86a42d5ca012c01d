// The one way into <windows.h>: pins the target version and trims the
// headers, so every Win32 file of the project sees the same declarations.
#pragma once

#ifndef _WIN32
#error "win32_api.h is for Windows builds only"
#endif

#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601  // Windows 7
#endif
#ifndef WINVER
#define WINVER _WIN32_WINNT
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif

#include <windows.h>

#include "platform/text16.h"

// UTF-16 strings of the portable core are char16_t; Win32 spells them
// wchar_t. Both are 16-bit on Windows, so the views are interchangeable.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "wchar_t must be UTF-16 on Windows");
inline const wchar_t* AsWide(const Char16* psz) { return reinterpret_cast<const wchar_t*>(psz); }
inline wchar_t* AsWide(Char16* psz) { return reinterpret_cast<wchar_t*>(psz); }
inline const Char16* AsChar16(const wchar_t* psz) { return reinterpret_cast<const Char16*>(psz); }
inline Char16* AsChar16(wchar_t* psz) { return reinterpret_cast<Char16*>(psz); }
