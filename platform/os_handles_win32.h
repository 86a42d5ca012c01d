// Win32 handle kinds (through os_handles.h only). Declared without
// <windows.h>: HANDLE is void*, HKEY a pointer to struct HKEY__; the
// release calls live in os_handles_win32.cpp.
#pragma once

#include <cstdint>

struct HKEY__;
struct HINSTANCE__;

// CreateFileW and CreateToolhelp32Snapshot: INVALID_HANDLE_VALUE when none.
struct Win32FileTraits {
  using Type = void*;
  static Type Invalid() { return reinterpret_cast<void*>(static_cast<intptr_t>(-1)); }
  static void Close(Type h);  // CloseHandle
};

// Processes, tokens, threads, file mappings: null when none (-1 is the
// current process's pseudo-handle, not "none").
struct Win32KernelTraits {
  using Type = void*;
  static Type Invalid() { return nullptr; }
  static void Close(Type h);  // CloseHandle
};

// FindFirstFileW: INVALID_HANDLE_VALUE when none, released by FindClose.
struct Win32FindTraits {
  using Type = void*;
  static Type Invalid() { return reinterpret_cast<void*>(static_cast<intptr_t>(-1)); }
  static void Close(Type h);  // FindClose
};

// RegOpenKey: null when none, released by RegCloseKey.
struct Win32KeyTraits {
  using Type = HKEY__*;
  static Type Invalid() { return nullptr; }
  static void Close(Type h);  // RegCloseKey
};

// LoadLibrary: null when none, released by FreeLibrary.
struct Win32ModuleTraits {
  using Type = HINSTANCE__*;
  static Type Invalid() { return nullptr; }
  static void Close(Type h);  // FreeLibrary
};

using FileHandle = ScopedHandle<Win32FileTraits>;
using SnapshotHandle = ScopedHandle<Win32FileTraits>;
using KernelHandle = ScopedHandle<Win32KernelTraits>;
using FindHandle = ScopedHandle<Win32FindTraits>;
using RegistryKeyHandle = ScopedHandle<Win32KeyTraits>;

// A folder listing runs on a find handle.
using ListingHandle = FindHandle;

// What a mapped file holds besides its view: the file and its mapping.
struct MappedFileHandles {
  FileHandle hFile;
  KernelHandle hMapping;
};

// An open registry key.
struct MachineKeyState {
  RegistryKeyHandle hKey;
};

