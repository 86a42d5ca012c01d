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

namespace {

// A folder opens only with backup semantics; a junction or link is followed
// to the folder it leads to. Callers look at the real file system
// (CRealFileSystem) around it and what it says.
FileHandle OpenFolder(const Char16* pszPath) {
  return FileHandle(CreateFileW(AsWide(pszPath), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

}  // namespace

bool GetFolderIdentity(const Char16* pszPath, FolderIdentity* pIdentity) {
  CRealFileSystem realFs;
  FileHandle hFolder = OpenFolder(pszPath);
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

// A folder link or junction whose target is missing. One that cannot be
// opened for another reason (access denied) still leads somewhere.
bool IsFolderLinkToNothing(const String16& strPath) {
  CRealFileSystem realFs;
  if (OpenFolder(strPath.c_str()).IsValid()) return false;
  DWORD dwError = GetLastError();
  return dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND;
}

// The entry's name and kind; *pbFolderLink when it is a folder link or
// junction.
void TakeEntry(const WIN32_FIND_DATAW& fd, String16* pstrName, bool* pbDirectory, bool* pbFolderLink) {
  pstrName->assign(AsChar16(fd.cFileName));
  *pbDirectory = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  *pbFolderLink = *pbDirectory && (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

bool CDirListing::Open(const Char16* pszPattern) {
  Close();
  WIN32_FIND_DATAW fd;
  CRealFileSystem realFs;
  m_hFind.Reset(FindFirstFileW(AsWide(pszPattern), &fd));
  if (!m_hFind.IsValid()) return false;
  m_strRoot = PatternRoot(pszPattern);
  bool bFolderLink = false;
  TakeEntry(fd, &m_strName, &m_bDirectory, &bFolderLink);
  m_bLeadsNowhere = bFolderLink && IsFolderLinkToNothing(FullPath());
  m_bPending = true;
  return true;
}

bool CDirListing::ReadNext() {
  WIN32_FIND_DATAW fd;
  if (!FindNextFileW(m_hFind.Get(), &fd)) return false;
  bool bFolderLink = false;
  TakeEntry(fd, &m_strName, &m_bDirectory, &bFolderLink);
  m_bLeadsNowhere = bFolderLink && IsFolderLinkToNothing(FullPath());
  return true;
}
