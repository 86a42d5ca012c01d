// Win32 implementation of positioned_file.h: CreateFileW, GetFileSizeEx,
// ReadFile at the offset an OVERLAPPED gives.
#include "platform/positioned_file.h"

#include "platform/fs_redirection.h"
#include "platform/win32_api.h"

bool CPositionedFile::Open(const Char16* pszPath) {
  {
    CRealFileSystem realFs;  // the scanned file itself, not a redirected one
    m_hFile.Reset(CreateFileW(AsWide(pszPath), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  if (!m_hFile.IsValid()) return false;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(m_hFile.Get(), &size) || size.QuadPart < 0) {
    m_hFile.Reset();
    return false;
  }
  m_cbFile = static_cast<uint64_t>(size.QuadPart);
  return true;
}

size_t CPositionedFile::ReadAt(uint64_t qwOffset, uint8_t* pb, size_t cb) {
  size_t cbDone = 0;
  while (cbDone < cb) {
    OVERLAPPED at = {};
    uint64_t qwAt = qwOffset + cbDone;
    at.Offset = static_cast<DWORD>(qwAt);
    at.OffsetHigh = static_cast<DWORD>(qwAt >> 32);
    DWORD cbChunk = cb - cbDone > 0x10000000 ? 0x10000000 : static_cast<DWORD>(cb - cbDone);
    DWORD cbRead = 0;
    if (!ReadFile(m_hFile.Get(), pb + cbDone, cbChunk, &cbRead, &at)) {
      // Reading at or past the end answers this error, not a short count.
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return 0;
    }
    if (cbRead == 0) break;
    cbDone += cbRead;
  }
  return cbDone;
}
