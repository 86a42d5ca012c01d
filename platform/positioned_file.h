// A file opened for reading at chosen offsets: only the bytes asked for are
// read, into the caller's buffer. The file is closed when the object goes.
// Opened as the detector opens what it checks: an existing file, shared
// for reading only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os_handles.h"
#include "platform/text16.h"

class CPositionedFile {
 public:
  CPositionedFile() = default;
  CPositionedFile(const CPositionedFile&) = delete;
  CPositionedFile& operator=(const CPositionedFile&) = delete;

  // False when the file cannot be opened or its size cannot be taken.
  bool Open(const Char16* pszPath);
  // The size when it was opened.
  uint64_t Size() const { return m_cbFile; }
  // Reads up to cb bytes at qwOffset into pb: the count read, fewer at the
  // file's present end, 0 on an error.
  size_t ReadAt(uint64_t qwOffset, uint8_t* pb, size_t cb);

 private:
  FileHandle m_hFile;
  uint64_t m_cbFile = 0;
};
