// Win32 implementation of path_access.h: the attributes, then a listing of
// the folder or an opening of the file, with the system's message text.
#include "platform/path_access.h"

#include "platform/os_handles.h"
#include "platform/system_error.h"
#include "platform/win32_api.h"

namespace {

bool Fail(DWORD dwError, String16* pstrReason) {
  if (pstrReason != nullptr) *pstrReason = SystemErrorText(dwError);
  return false;
}

}  // namespace

bool CanOpenPath(const Char16* pszPath, String16* pstrReason) {
  String16 strPath = pszPath;
  if (strPath.empty()) return Fail(ERROR_PATH_NOT_FOUND, pstrReason);
  DWORD dwAttributes = ::GetFileAttributesW(AsWide(strPath.c_str()));
  if (dwAttributes == INVALID_FILE_ATTRIBUTES) return Fail(::GetLastError(), pstrReason);
  if ((dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    if (strPath.back() != u'\\' && strPath.back() != u'/') strPath += u'\\';
    strPath += u'*';
    WIN32_FIND_DATAW data;
    FindHandle hFind(::FindFirstFileW(AsWide(strPath.c_str()), &data));
    if (!hFind.IsValid()) {
      DWORD dwError = ::GetLastError();
      // An empty drive root lists nothing, which is no failure.
      return dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_NO_MORE_FILES ? true
                                                                                : Fail(dwError, pstrReason);
    }
    return true;
  }
  FileHandle hFile(::CreateFileW(AsWide(strPath.c_str()), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return hFile.IsValid() || Fail(::GetLastError(), pstrReason);
}
