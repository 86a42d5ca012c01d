// Win32 implementation of recycle.h: SHFileOperationW with FO_DELETE and
// FOF_ALLOWUNDO, without confirmation, progress or error display.
//
// The shell loads libraries, so its call runs with the WoW64 redirection
// on and is given each path in the spelling that reaches the real file
// (fs_redirection.h); whether a path is gone is asked of the real file
// system, as the scan that found it saw it.
#include "platform/recycle.h"

#include <cstdio>

#include "platform/fs_redirection.h"
#include "platform/win32_api.h"

#include <shellapi.h>

namespace {

// True only when the path names nothing; a file that exists but cannot be
// looked at does not count as gone.
bool IsGone(const String16& strPath) {
  CRealFileSystem realFs;
  if (::GetFileAttributesW(AsWide(strPath.c_str())) != INVALID_FILE_ATTRIBUTES) return false;
  DWORD dwError = ::GetLastError();
  return dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND;
}

String16 ShellErrorText(int nResult) {
  char sz[64];
  std::snprintf(sz, sizeof sz, "the shell could not move it to the recycle bin (code 0x%X)",
                static_cast<unsigned>(nResult));
  return Utf8ToString16(sz);
}

// One shell call over a list of names (each with its NUL, then one more).
int ShellRecycle(std::vector<wchar_t>& from, bool* pbAborted) {
  from.push_back(L'\0');
  SHFILEOPSTRUCTW fileOp{};
  fileOp.wFunc = FO_DELETE;
  fileOp.pFrom = from.data();
  fileOp.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO | FOF_NOERRORUI;
  int nResult = ::SHFileOperationW(&fileOp);
  *pbAborted = fileOp.fAnyOperationsAborted != FALSE;
  return nResult;
}

void AppendName(std::vector<wchar_t>& from, const String16& strPath) {
  String16 strShellPath = RealFileSystemSpelling(strPath.c_str());
  const wchar_t* pszPath = AsWide(strShellPath.c_str());
  from.insert(from.end(), pszPath, pszPath + strShellPath.size() + 1);
}

void SetOutcome(RecycleItem& item, int nResult, bool bAborted, bool bAlone) {
  if (!IsGone(item.strPath)) {
    item.nResult = RECYCLE_FAILED;
    item.strReason = nResult != 0 ? ShellErrorText(nResult)
                     : bAborted   ? Utf8ToString16("the shell's removal was aborted")
                                  : Utf8ToString16("still there after the shell's removal");
  } else if (nResult == 0 || !bAlone) {
    // In a call over several names one failure fails the whole call; a
    // path that existed and is gone is the call's work.
    item.nResult = RECYCLE_REMOVED;
  } else {
    item.nResult = RECYCLE_NOT_FOUND;  // the call failed, yet it is gone: by other means
  }
}

}  // namespace

void RecyclePaths(std::vector<RecycleItem>& items) {
  std::vector<wchar_t> from;
  std::vector<size_t> present;
  for (size_t i = 0; i < items.size(); ++i) {
    items[i].strReason.clear();
    if (items[i].strPath.empty() || IsGone(items[i].strPath)) {
      items[i].nResult = RECYCLE_NOT_FOUND;
      continue;
    }
    present.push_back(i);
    AppendName(from, items[i].strPath);
  }
  if (present.empty()) return;

  bool bAborted = false;
  int nResult = ShellRecycle(from, &bAborted);
  bool bAlone = present.size() == 1;
  for (size_t i : present) {
    RecycleItem& item = items[i];
    if (nResult != 0 && !bAlone && !IsGone(item.strPath)) {
      // The shell stops at the first name it cannot remove: the names
      // after it get a call of their own, and so their own outcome.
      std::vector<wchar_t> one;
      AppendName(one, item.strPath);
      bool bOneAborted = false;
      int nOne = ShellRecycle(one, &bOneAborted);
      SetOutcome(item, nOne, bOneAborted, true);
      continue;
    }
    SetOutcome(item, nResult, bAborted, bAlone);
  }
}
