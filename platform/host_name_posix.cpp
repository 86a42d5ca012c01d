// POSIX implementation of host_name.h.
#include "platform/host_name.h"

#include <unistd.h>

#include <cstring>

String16 GetHostName() {
  // POSIX leaves a truncated name possibly unterminated: the buffer's last
  // byte stays zero whatever happens.
  char szName[256] = {};
  if (::gethostname(szName, sizeof szName - 1) != 0) return String16();
  return Utf8ToString16(std::string_view(szName, std::strlen(szName)));
}
