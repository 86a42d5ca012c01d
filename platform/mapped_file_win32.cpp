// Win32 implementation of mapped_file.h.
#include "platform/mapped_file.h"

#include "platform/fs_redirection.h"
#include "platform/win32_api.h"

MapResult MappedFile::Open(const Char16* pszPath, MapShare share, uint64_t cbMax) {
  Close();
  DWORD dwShare = share == MAPSHARE_READ ? FILE_SHARE_READ
                                          : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  {
    // The braces end this object as soon as the file is open; the later calls use the handle and
    // look up no path.
    CRealFileSystem realFs;  // the scanned file itself, not a redirected one
    m_handles.hFile.Reset(CreateFileW(AsWide(pszPath), GENERIC_READ, dwShare, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  if (!m_handles.hFile.IsValid()) return MAPPED_OPEN_FAILED;
  HANDLE hFile = m_handles.hFile.Get();

  DWORD dwHigh = 0;
  DWORD dwLow = GetFileSize(hFile, &dwHigh);
  // INVALID_FILE_SIZE is also a possible low half, as for a file of 0xFFFFFFFF bytes, so only the
  // last error tells a failure from a size.
  if (dwLow == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
    Close();
    return MAPPED_FAILED;
  }
  uint64_t cbFile = (static_cast<uint64_t>(dwHigh) << 32) | dwLow;
  if (MapResult result = CheckMapSize(cbFile, cbMax); result != MAPPED_OK) {
    Close();
    return result;
  }
  // The checked size is passed in two halves rather than as 0, which would mean the file's length
  // at this moment, perhaps grown past the limit.
  m_handles.hMapping.Reset(CreateFileMappingW(hFile, nullptr, PAGE_READONLY | SEC_COMMIT,
                                              static_cast<DWORD>(cbFile >> 32),
                                              static_cast<DWORD>(cbFile), nullptr));
  if (!m_handles.hMapping.IsValid()) {
    Close();
    return MAPPED_FAILED;
  }
  // The cast loses nothing: CheckMapSize has refused sizes above SIZE_MAX.
  void* pView = MapViewOfFile(m_handles.hMapping.Get(), FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(cbFile));
  if (pView == nullptr) {
    Close();
    return MAPPED_VIEW_FAILED;
  }
  m_pbView = static_cast<const uint8_t*>(pView);
  m_cbFile = cbFile;
  return MAPPED_OK;
}

// Open's failure paths come here too, so the view or the mapping may not exist yet. The size is
// reset as well, ready for another Open.
void MappedFile::Close() {
  if (m_pbView != nullptr) UnmapViewOfFile(m_pbView);
  m_handles.hMapping.Reset();
  m_handles.hFile.Reset();
  m_pbView = nullptr;
  m_cbFile = 0;
}
