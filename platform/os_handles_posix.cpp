// POSIX release calls of os_handles_posix.h.
#include "platform/os_handles.h"

#include <unistd.h>

void PosixDescriptorTraits::Close(Type fd) { ::close(fd); }
void PosixDirTraits::Close(Type pDir) { ::closedir(pDir); }
