// Win32 implementation of path_access.h: the attributes, then a listing of
// the folder or an opening of the file, with the system's message text.
#include "platform/path_access.h"

#include <string>

#include "platform/os_handles.h"
#include "platform/win32_api.h"

namespace {

bool Fail(DWORD dwError, String16* pstrReason) {
  if (pstrReason == nullptr) return false;
  wchar_t* pszText = nullptr;
  DWORD cch = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      dwError, 0, reinterpret_cast<wchar_t*>(&pszText), 0, nullptr);
  if (cch != 0 && pszText != nullptr) {
    String16 strText(AsChar16(pszText), cch);
    while (!strText.empty() && (strText.back() == u'\n' || strText.back() == u'\r' || strText.back() == u' ' ||
                                strText.back() == u'.')) {
      strText.pop_back();
    }
    *pstrReason = strText;
  } else {
    std::string text = "system error " + std::to_string(dwError);
    *pstrReason = Utf8ToString16(text);
  }
  if (pszText != nullptr) ::LocalFree(pszText);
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
