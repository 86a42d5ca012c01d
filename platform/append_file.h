// A file written only at its end: opened when it exists and created
// otherwise (or, by Create, made empty first), every write appended whole.
// While it is open others may open it for writing (after Open) or for
// reading (after Create). Closed when the object goes.
#pragma once

#include <cstddef>

#include "platform/os_handles.h"
#include "platform/text16.h"

class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile() { Close(); }
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  bool Open(const Char16* pszPath);
  // Creates the file, or empties the one there; false with the system's
  // words for why in *pstrReason.
  bool Create(const Char16* pszPath, String16* pstrReason);
  void Close();
  bool IsOpen() const { return m_hFile.IsValid(); }
  // One write of all cb bytes at the end of the file.
  bool Write(const void* pb, size_t cb);

 private:
  FileHandle m_hFile;
};
