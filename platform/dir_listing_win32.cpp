// Win32 implementation of dir_listing.h: FindFirstFileW / FindNextFileW.
#include "platform/dir_listing.h"

#include <vector>

#include "platform/fs_redirection.h"
#include "platform/full_path_win32.h"
#include "platform/win32_api.h"

String16 Win32FullPath(const Char16* pszPath) {
  DWORD cch = GetFullPathNameW(AsWide(pszPath), 0, nullptr, nullptr);
  if (cch == 0) return String16();
  std::vector<wchar_t> buf(cch + 1);
  DWORD n = GetFullPathNameW(AsWide(pszPath), cch + 1, buf.data(), nullptr);
  if (n == 0 || n > cch) return String16();
  return String16(AsChar16(buf.data()), n);
}

// Every call here that names a scanned path sees the real file system
// (fs_redirection.h); none of them loads a library.
uint32_t GetPathAttributes(const Char16* pszPath) {
  CRealFileSystem realFs;
  return GetFileAttributesW(AsWide(pszPath));
}

bool GetFolderIdentity(const Char16* pszPath, FolderIdentity* pIdentity) {
  // A folder opens only with backup semantics; a junction or link is
  // followed to the folder it leads to.
  CRealFileSystem realFs;
  FileHandle hFolder(CreateFileW(AsWide(pszPath), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!hFolder.IsValid()) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(hFolder.Get(), &info)) return false;
  pIdentity->qwVolume = info.dwVolumeSerialNumber;
  pIdentity->qwFile = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

namespace {

// The absolute folder of a pattern, up to and with its last separator.
String16 PatternRoot(const Char16* pszPattern) {
  String16 strFull = Win32FullPath(pszPattern);
  size_t nSep = strFull.find_last_of(u"\\/");
  return nSep == String16::npos ? String16() : strFull.substr(0, nSep + 1);
}

void TakeEntry(const WIN32_FIND_DATAW& fd, String16* pstrName, bool* pbDirectory) {
  pstrName->assign(AsChar16(fd.cFileName));
  *pbDirectory = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

bool CDirListing::Open(const Char16* pszPattern) {
  Close();
  WIN32_FIND_DATAW fd;
  CRealFileSystem realFs;
  m_hFind.Reset(FindFirstFileW(AsWide(pszPattern), &fd));
  if (!m_hFind.IsValid()) return false;
  m_strRoot = PatternRoot(pszPattern);
  TakeEntry(fd, &m_strName, &m_bDirectory);
  m_bPending = true;
  return true;
}

bool CDirListing::ReadNext() {
  WIN32_FIND_DATAW fd;
  if (!FindNextFileW(m_hFind.Get(), &fd)) return false;
  TakeEntry(fd, &m_strName, &m_bDirectory);
  return true;
}
