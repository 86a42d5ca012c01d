// Win32 implementation of mapped_file.h.
#include "platform/mapped_file.h"

#include "platform/win32_api.h"

MapResult MappedFile::Open(const Char16* pszPath, MapShare share, uint64_t cbMax) {
  Close();
  DWORD dwShare = share == MAPSHARE_READ ? FILE_SHARE_READ
                                          : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE hFile = CreateFileW(AsWide(pszPath), GENERIC_READ, dwShare, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return MAPPED_OPEN_FAILED;
  m_hFile = reinterpret_cast<intptr_t>(hFile);

  DWORD dwHigh = 0;
  DWORD dwLow = GetFileSize(hFile, &dwHigh);
  if (dwLow == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
    Close();
    return MAPPED_FAILED;
  }
  uint64_t cbFile = (static_cast<uint64_t>(dwHigh) << 32) | dwLow;
  if (MapResult result = CheckMapSize(cbFile, cbMax); result != MAPPED_OK) {
    Close();
    return result;
  }
  HANDLE hMapping = CreateFileMappingW(hFile, nullptr, PAGE_READONLY | SEC_COMMIT,
                                       static_cast<DWORD>(cbFile >> 32),
                                       static_cast<DWORD>(cbFile), nullptr);
  if (hMapping == nullptr) {
    Close();
    return MAPPED_FAILED;
  }
  m_hMapping = reinterpret_cast<intptr_t>(hMapping);
  void* pView = MapViewOfFile(hMapping, FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(cbFile));
  if (pView == nullptr) {
    Close();
    return MAPPED_VIEW_FAILED;
  }
  m_pbView = static_cast<const uint8_t*>(pView);
  m_cbFile = cbFile;
  return MAPPED_OK;
}

void MappedFile::Close() {
  if (m_pbView != nullptr) UnmapViewOfFile(m_pbView);
  if (m_hMapping != 0) CloseHandle(reinterpret_cast<HANDLE>(m_hMapping));
  if (m_hFile != -1) CloseHandle(reinterpret_cast<HANDLE>(m_hFile));
  m_pbView = nullptr;
  m_cbFile = 0;
  m_hMapping = 0;
  m_hFile = -1;
}
