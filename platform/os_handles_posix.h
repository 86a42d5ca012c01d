// POSIX handle kinds (through os_handles.h only).
#pragma once

#include <dirent.h>

#include <string>
#include <vector>

// A file descriptor: -1 when none.
struct PosixDescriptorTraits {
  using Type = int;
  static Type Invalid() { return -1; }
  static void Close(Type fd);  // close
};

// An open directory stream: null when none.
struct PosixDirTraits {
  using Type = DIR*;
  static Type Invalid() { return nullptr; }
  static void Close(Type pDir);  // closedir
};

using FileHandle = ScopedHandle<PosixDescriptorTraits>;
using DirHandle = ScopedHandle<PosixDirTraits>;

// A folder listing runs on a directory stream.
using ListingHandle = DirHandle;

// What a mapped file holds besides its view: the descriptor.
struct MappedFileHandles {
  FileHandle hFile;
};

// An open registry key is a folder of the stand-in tree: its path (empty
// when closed) and its subkeys' names, read when it was opened.
struct MachineKeyState {
  std::string strFolder;
  std::vector<std::string> subkeys;
};

