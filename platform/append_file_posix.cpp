// POSIX implementation of append_file.h. POSIX has no share modes.
#include "platform/append_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/system_error.h"

bool AppendFile::Open(const Char16* pszPath) {
  Close();
  std::string path = String16ToUtf8(pszPath);
  // O_APPEND moves to the current end as part of each write, so data that others append meanwhile
  // is not overwritten.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return false;
  m_hFile.Reset(fd);
  return true;
}

bool AppendFile::Create(const Char16* pszPath, String16* pstrReason) {
  Close();
  std::string path = String16ToUtf8(pszPath);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    *pstrReason = SystemErrorText(LastSystemError());
    return false;
  }
  m_hFile.Reset(fd);
  return true;
}

void AppendFile::Close() { m_hFile.Reset(); }

bool AppendFile::Write(const void* pb, size_t cb) {
  if (!m_hFile.IsValid()) return false;
  const char* p = static_cast<const char*>(pb);
  // The system may take fewer bytes than offered: with 10 left and 4 taken, p advances by 4 and 6
  // remain. An interrupted call that wrote nothing is repeated unchanged; a result of 0 counts as
  // failure, so the loop cannot spin.
  while (cb > 0) {
    ssize_t n = ::write(m_hFile.Get(), p, cb);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    cb -= static_cast<size_t>(n);
  }
  return true;
}
