// Win32 implementation of path_access.h: the attributes, then a listing of
// the folder or an opening of the file, with the system's message text.
#include "platform/path_access.h"

#include "platform/fs_redirection.h"
#include "platform/os_handles.h"
#include "platform/system_error.h"
#include "platform/win32_api.h"

namespace {

// Whether the path can be listed or opened; else the system's error code.
// It looks at the real file system, as the walk will (fs_redirection.h).
bool IsOpenable(String16 strPath, DWORD* pdwError) {
  CRealFileSystem realFs;
  DWORD dwAttributes = ::GetFileAttributesW(AsWide(strPath.c_str()));
  if (dwAttributes == INVALID_FILE_ATTRIBUTES) {
    *pdwError = ::GetLastError();
    return false;
  }
  if ((dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    if (strPath.back() != u'\\' && strPath.back() != u'/') strPath += u'\\';
    strPath += u'*';
    WIN32_FIND_DATAW data;
    FindHandle hFind(::FindFirstFileW(AsWide(strPath.c_str()), &data));
    if (hFind.IsValid()) return true;
    *pdwError = ::GetLastError();
    // An empty drive root lists nothing, which is no failure.
    return *pdwError == ERROR_FILE_NOT_FOUND || *pdwError == ERROR_NO_MORE_FILES;
  }
  FileHandle hFile(::CreateFileW(AsWide(strPath.c_str()), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (hFile.IsValid()) return true;
  *pdwError = ::GetLastError();
  return false;
}

}  // namespace

bool CanOpenPath(const Char16* pszPath, String16* pstrReason) {
  String16 strPath = pszPath;
  DWORD dwError = ERROR_PATH_NOT_FOUND;
  if (!strPath.empty() && IsOpenable(strPath, &dwError)) return true;
  // The message text may load resources: not while the redirection is off.
  if (pstrReason != nullptr) *pstrReason = SystemErrorText(dwError);
  return false;
}
