// POSIX implementation of path_access.h: stat, then opendir or open.
#include "platform/path_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/os_handles.h"
#include "platform/system_error.h"

namespace {

bool Fail(int nError, String16* pstrReason) {
  if (pstrReason != nullptr) *pstrReason = SystemErrorText(static_cast<uint32_t>(nError));
  return false;
}

}  // namespace

bool CanOpenPath(const Char16* pszPath, String16* pstrReason) {
  std::string path = String16ToUtf8(pszPath);
  if (path.empty()) return Fail(ENOENT, pstrReason);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return Fail(errno, pstrReason);
  if (S_ISDIR(st.st_mode)) {
    DirHandle hDir(::opendir(path.c_str()));
    return hDir.IsValid() || Fail(errno, pstrReason);
  }
  // Non-blocking, so that a pipe without a writer does not hold us here.
  FileHandle hFile(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  return hFile.IsValid() || Fail(errno, pstrReason);
}
