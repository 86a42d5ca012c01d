// Win32 implementation of dir_listing.h.
#include "platform/dir_listing.h"

#include "platform/win32_api.h"

namespace {

void TakeEntry(const WIN32_FIND_DATAW& fd, String16* pstrName, bool* pbDirectory) {
  pstrName->assign(AsChar16(fd.cFileName));
  *pbDirectory = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

bool CDirListing::Open(const Char16* pszPattern) {
  Close();
  WIN32_FIND_DATAW fd;
  HANDLE hFind = FindFirstFileW(AsWide(pszPattern), &fd);
  if (hFind == INVALID_HANDLE_VALUE) return false;
  m_hFind = reinterpret_cast<intptr_t>(hFind);
  TakeEntry(fd, &m_strName, &m_bDirectory);
  m_bPending = true;
  return true;
}

bool CDirListing::Next() {
  if (m_hFind == 0) return false;
  if (m_bPending) {
    m_bPending = false;
    return true;
  }
  WIN32_FIND_DATAW fd;
  if (!FindNextFileW(reinterpret_cast<HANDLE>(m_hFind), &fd)) return false;
  TakeEntry(fd, &m_strName, &m_bDirectory);
  return true;
}

void CDirListing::Close() {
  if (m_hFind != 0) FindClose(reinterpret_cast<HANDLE>(m_hFind));
  m_hFind = 0;
  m_bPending = false;
  m_strName.clear();
  m_bDirectory = false;
}
