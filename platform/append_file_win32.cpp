// Win32 implementation of append_file.h.
#include "platform/append_file.h"

#include "platform/win32_api.h"

bool AppendFile::Open(const Char16* pszPath) {
  Close();
  // Append access alone: every write lands at the end of the file, so an
  // existing file keeps what it holds.
  m_hFile.Reset(CreateFileW(AsWide(pszPath), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  return m_hFile.IsValid();
}

void AppendFile::Close() { m_hFile.Reset(); }

bool AppendFile::Write(const void* pb, size_t cb) {
  if (!m_hFile.IsValid() || cb > MAXDWORD) return false;
  DWORD cbWritten = 0;
  return WriteFile(m_hFile.Get(), pb, static_cast<DWORD>(cb), &cbWritten,
                   nullptr) != FALSE &&
         cbWritten == cb;
}
