// POSIX implementation of mapped_file.h. POSIX has no share modes: the
// sharing argument has nothing to ask of the system here.
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

MapResult MappedFile::Open(const Char16* pszPath, MapShare /*share*/, uint64_t cbMax) {
  Close();
  std::string path = String16ToUtf8(pszPath);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return MAPPED_OPEN_FAILED;
  m_handles.hFile.Reset(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    Close();
    return MAPPED_OPEN_FAILED;
  }
  if (!S_ISREG(st.st_mode)) {
    // A FIFO or device is not a file image: it cannot be mapped.
    Close();
    return MAPPED_FAILED;
  }
  uint64_t cbFile = static_cast<uint64_t>(st.st_size);
  if (MapResult result = CheckMapSize(cbFile, cbMax); result != MAPPED_OK) {
    Close();
    return result;
  }
  void* pView = ::mmap(nullptr, static_cast<size_t>(cbFile), PROT_READ, MAP_SHARED, fd, 0);
  if (pView == MAP_FAILED) {
    Close();
    return MAPPED_VIEW_FAILED;
  }
  m_pbView = static_cast<const uint8_t*>(pView);
  m_cbFile = cbFile;
  return MAPPED_OK;
}

void MappedFile::Close() {
  if (m_pbView != nullptr) ::munmap(const_cast<uint8_t*>(m_pbView), static_cast<size_t>(m_cbFile));
  m_handles.hFile.Reset();
  m_pbView = nullptr;
  m_cbFile = 0;
}
