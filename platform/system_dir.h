// The Windows system directory, where the system keeps its own files (the
// catalog folder among them).
//
// POSIX has no such directory. There it is whatever the environment variable
// TV_SYSTEM_DIR names, so tests, tools and benchmarks can stand up a tree of
// their own; unset or empty, there is none and the call fails.
#pragma once

#include <cstdint>

#include "platform/text16.h"

// Writes the directory, zero-terminated and without a trailing separator,
// into pszBuffer (cchBuffer characters). Answers as GetSystemDirectoryW does:
// the length without the terminator when it fits; the size needed, terminator
// included, when it does not (the buffer is then unspecified); 0 on failure.
uint32_t GetSystemDirectory16(Char16* pszBuffer, uint32_t cchBuffer);
