// Win32 release calls of os_handles_win32.h.
#include "platform/os_handles.h"

#include "platform/win32_api.h"

// The header spells HANDLE as void* without <windows.h>; this stops the build should the sizes
// differ.
static_assert(sizeof(HANDLE) == sizeof(void*), "HANDLE is a pointer");

void Win32FileTraits::Close(Type h) { CloseHandle(h); }
void Win32KernelTraits::Close(Type h) { CloseHandle(h); }
// A search handle is released by FindClose, not CloseHandle.
void Win32FindTraits::Close(Type h) { FindClose(h); }
void Win32KeyTraits::Close(Type h) { RegCloseKey(h); }
void Win32ModuleTraits::Close(Type h) { FreeLibrary(h); }
