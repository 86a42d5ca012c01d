// A read-only view of a whole file. The file, its mapping and the view are
// released, in that reverse order, when the object goes.
//
// A file larger than the caller's limit is turned away before any mapping
// is made; an empty file cannot be mapped.
#pragma once

#include <cstdint>

#include "platform/os_handles.h"
#include "platform/text16.h"

enum MapShare {
  MAPSHARE_READ,  // others may only read the file while it is open
  MAPSHARE_ALL,   // others may read, write and delete it
};

enum MapResult {
  MAPPED_OK = 0,
  MAPPED_OPEN_FAILED,  // the file cannot be opened
  MAPPED_TOO_LARGE,    // above the limit (nothing was mapped)
  MAPPED_FAILED,       // no mapping can be made (zero length too)
  MAPPED_VIEW_FAILED,  // the mapping exists but cannot be viewed
};

// The size rule, the same on every system, applied before any mapping is
// made: MAPPED_OK, MAPPED_TOO_LARGE above cbMax, MAPPED_FAILED for an empty
// file or one larger than this process can address.
inline MapResult CheckMapSize(uint64_t cbFile, uint64_t cbMax) {
  if (cbFile > cbMax) return MAPPED_TOO_LARGE;
  if (cbFile == 0 || cbFile > SIZE_MAX) return MAPPED_FAILED;
  return MAPPED_OK;
}

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile() { Close(); }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Opens an existing file for reading with the given sharing and maps all
  // of it when its size is at most cbMax bytes.
  MapResult Open(const Char16* pszPath, MapShare share, uint64_t cbMax);
  void Close();

  const uint8_t* Data() const { return m_pbView; }
  uint64_t Size() const { return m_cbFile; }

 private:
  const uint8_t* m_pbView = nullptr;
  uint64_t m_cbFile = 0;
  MappedFileHandles m_handles;  // the file (and on Win32 its mapping)
};
