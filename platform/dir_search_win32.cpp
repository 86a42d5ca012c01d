// Win32 implementation of dir_search.h: FindFirstFileW / FindNextFileW.
#include "platform/dir_search.h"

#include <vector>

#include "platform/win32_api.h"

uint32_t GetPathAttributes(const Char16* pszPath) { return GetFileAttributesW(AsWide(pszPath)); }

namespace {

// The absolute folder of a pattern, up to and with its last separator.
String16 PatternRoot(const String16& strPattern) {
  // With no buffer the call returns the size needed, terminator included; on success the second
  // call returns the length without it. "C:\Scan\*.*" gives 12, then 11, and the root becomes
  // "C:\Scan\". A second result above cch means the path no longer fits, as when the working
  // folder changed in between.
  DWORD cch = GetFullPathNameW(AsWide(strPattern.c_str()), 0, nullptr, nullptr);
  if (cch == 0) return String16();
  std::vector<wchar_t> buf(cch + 1);
  DWORD n = GetFullPathNameW(AsWide(strPattern.c_str()), cch + 1, buf.data(), nullptr);
  if (n == 0 || n > cch) return String16();
  String16 strFull(AsChar16(buf.data()), n);
  size_t nSep = strFull.find_last_of(u"\\/");
  return nSep == String16::npos ? String16() : strFull.substr(0, nSep + 1);
}

}  // namespace

bool DirSearch::Start(const String16& strPattern) {
  Close();
  if (strPattern.size() >= SEARCH_PATTERN_MAX) return false;
  auto* pData = new WIN32_FIND_DATAW;
  HANDLE hFind = FindFirstFileW(AsWide(strPattern.c_str()), pData);
  if (hFind == INVALID_HANDLE_VALUE) {
    // m_pData does not own the record yet, so Close would not free it.
    delete pData;
    return false;
  }
  m_hFind = reinterpret_cast<intptr_t>(hFind);
  m_pData = pData;
  m_strRoot = PatternRoot(strPattern);
  // FindFirstFileW has already filled in the first entry; calling Next here would skip it.
  return Load();
}

bool DirSearch::Next() {
  if (m_hFind == -1) return false;
  if (!FindNextFileW(reinterpret_cast<HANDLE>(m_hFind), static_cast<WIN32_FIND_DATAW*>(m_pData))) {
    return false;
  }
  return Load();
}

bool DirSearch::Load() {
  const auto* pData = static_cast<const WIN32_FIND_DATAW*>(m_pData);
  m_strName = AsChar16(pData->cFileName);
  m_bDirectory = (pData->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return true;
}

void DirSearch::Close() {
  // -1 marks "no search", so Close may run repeatedly, as Start and the destructor make it do.
  if (m_hFind != -1) FindClose(reinterpret_cast<HANDLE>(m_hFind));
  delete static_cast<WIN32_FIND_DATAW*>(m_pData);
  m_hFind = -1;
  m_pData = nullptr;
}
