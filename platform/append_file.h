// A file written only at its end: opened when it exists and created
// otherwise, every write appended whole. Others may open it for writing
// while it is open, not for reading. Closed when the object goes.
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
  void Close();
  bool IsOpen() const { return m_hFile.IsValid(); }
  // One write of all cb bytes at the end of the file.
  bool Write(const void* pb, size_t cb);

 private:
  FileHandle m_hFile;
};
