// Where the process looks for libraries it loads by name.
//
// On Windows a library that the loader does not always take from the system
// folder is searched first in the program's own folder: a program started
// from a download folder runs whatever is named like a system library there.
// Each program calls RestrictLibrarySearch first thing in its entry point,
// so that every later load by name (its own, and those the system libraries
// make for it) takes the system folder only. What it imports is kept to the
// libraries the loader always takes from the system folder; the others are
// loaded at run time (system_library_win32.h).
#pragma once

// False where the system cannot restrict the search (Windows without
// SetDefaultDllDirectories); the current folder is then dropped from it at
// least. POSIX: nothing to do, true.
bool RestrictLibrarySearch();
