// Win32 implementation of append_file.h.
#include "platform/append_file.h"

#include "platform/win32_api.h"

bool AppendFile::Open(const Char16* pszPath) {
  Close();
  // Append access alone: every write lands at the end of the file, so an
  // existing file keeps what it holds.
  HANDLE hFile = CreateFileW(AsWide(pszPath), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_WRITE,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return false;
  m_hFile = reinterpret_cast<intptr_t>(hFile);
  return true;
}

void AppendFile::Close() {
  if (m_hFile != -1) CloseHandle(reinterpret_cast<HANDLE>(m_hFile));
  m_hFile = -1;
}

bool AppendFile::Write(const void* pb, size_t cb) {
  if (m_hFile == -1 || cb > MAXDWORD) return false;
  DWORD cbWritten = 0;
  return WriteFile(reinterpret_cast<HANDLE>(m_hFile), pb, static_cast<DWORD>(cb), &cbWritten,
                   nullptr) != FALSE &&
         cbWritten == cb;
}
