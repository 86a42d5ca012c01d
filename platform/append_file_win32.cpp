// Win32 implementation of append_file.h.
#include "platform/append_file.h"

#include "platform/system_error.h"
#include "platform/win32_api.h"

bool AppendFile::Open(const Char16* pszPath) {
  Close();
  // Append access alone: every write lands at the end of the file, so an
  // existing file keeps what it holds.
  m_hFile.Reset(CreateFileW(AsWide(pszPath), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  return m_hFile.IsValid();
}

bool AppendFile::Create(const Char16* pszPath, String16* pstrReason) {
  Close();
  // Emptying an existing file takes write access, not append access alone;
  // no one else may write meanwhile, so the writes still land at the end.
  HANDLE hFile = CreateFileW(AsWide(pszPath), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) {
    *pstrReason = SystemErrorText(LastSystemError());
    return false;
  }
  m_hFile.Reset(hFile);
  return true;
}

void AppendFile::Close() { m_hFile.Reset(); }

bool AppendFile::Write(const void* pb, size_t cb) {
  if (!m_hFile.IsValid() || cb > MAXDWORD) return false;
  DWORD cbWritten = 0;
  return WriteFile(m_hFile.Get(), pb, static_cast<DWORD>(cb), &cbWritten,
                   nullptr) != FALSE &&
         cbWritten == cb;
}
