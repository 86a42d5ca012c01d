#include "platform/os_handles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

// What the system calls answer for "none" is what the owners take as
// invalid, and a valid handle is really released.
TEST(OsHandles, InvalidValuesAreTheSystemsAndReleaseCloses) {
  FileHandle hMissing(::open("/nonexistent/tv-os-handles", O_RDONLY));
  EXPECT_FALSE(hMissing.IsValid());
  DirHandle hNoDir(::opendir("/nonexistent/tv-os-handles"));
  EXPECT_FALSE(hNoDir.IsValid());

  FileHandle hFile(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(hFile.IsValid());
  int fd = hFile.Get();
  hFile.Reset();
  errno = 0;
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
  EXPECT_EQ(errno, EBADF);

  DirHandle hDir(::opendir("/"));
  ASSERT_TRUE(hDir.IsValid());
  int fdDir = ::dirfd(hDir.Get());
  hDir.Reset();
  errno = 0;
  EXPECT_EQ(::fcntl(fdDir, F_GETFD), -1);
  EXPECT_EQ(errno, EBADF);
}
