// Windows libraries that are not always taken from the system folder
// (wintrust.dll, crypt32.dll, comctl32.dll...), loaded at run time from the
// system folder only: never from the folder of the program that runs us,
// nor from the current one.
#pragma once

#include "platform/os_handles.h"
#include "platform/win32_api.h"

// LOAD_LIBRARY_SEARCH_SYSTEM32, for SetDefaultDllDirectories and
// LoadLibraryExW (Windows 8, and Windows 7 with update KB2533623).
constexpr DWORD SEARCH_SYSTEM_FOLDER_ONLY = 0x00000800;

// An entry point of kernel32.dll that older systems lack; null there.
void* KernelProcAddress(const char* pszName);

// Loads pszName, a bare file name such as L"wintrust.dll", from the system
// folder; the libraries it imports come from there too. A library of that
// name already loaded in the process is the one answered, as for any load
// by name. Null when it cannot be loaded.
HMODULE LoadSystemLibrary(const wchar_t* pszName);

// A system library held for as long as the object lives.
using SystemLibrary = ScopedHandle<Win32ModuleTraits>;

// pszProc of the library as a function pointer of type Fn; null when the
// library is not loaded or lacks it.
template <class Fn>
Fn SystemProc(const SystemLibrary& library, const char* pszProc) {
  if (!library.IsValid()) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(library.Get(), pszProc)));
}
