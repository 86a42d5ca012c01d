// POSIX implementation of positioned_file.h: open, fstat, pread.
#include "platform/positioned_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

bool CPositionedFile::Open(const Char16* pszPath) {
  m_hFile.Reset(::open(String16ToUtf8(pszPath).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!m_hFile.IsValid()) return false;
  struct stat st;
  // A FIFO or device is not a file image (and is opened without waiting).
  if (::fstat(m_hFile.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    m_hFile.Reset();
    return false;
  }
  m_cbFile = static_cast<uint64_t>(st.st_size);
  return true;
}

size_t CPositionedFile::ReadAt(uint64_t qwOffset, uint8_t* pb, size_t cb) {
  size_t cbDone = 0;
  while (cbDone < cb) {
    ssize_t n = ::pread(m_hFile.Get(), pb + cbDone, cb - cbDone, static_cast<off_t>(qwOffset + cbDone));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return 0;
    if (n == 0) break;  // the file ends here now
    cbDone += static_cast<size_t>(n);
  }
  return cbDone;
}
