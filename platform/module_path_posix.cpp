// POSIX implementation of module_path.h (Linux: /proc/self/exe).
#include "platform/module_path.h"

#include <unistd.h>

#include <string>

String16 GetExecutableFolder() {
  std::string path(256, '\0');
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return String16();
    if (static_cast<size_t>(n) < path.size()) {
      path.resize(static_cast<size_t>(n));
      break;
    }
    path.resize(path.size() * 2);
  }
  size_t nSep = path.rfind('/');
  if (nSep == std::string::npos) return String16();
  return Utf8ToString16(path.substr(0, nSep + 1));
}
