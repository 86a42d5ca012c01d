// POSIX implementation of module_path.h (Linux: /proc/self/exe).
#include "platform/module_path.h"

#include <unistd.h>

#include <string>

namespace {

std::string ExecutablePathBytes() {
  std::string path(256, '\0');
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return std::string();
    // readlink cuts a long path without an error and adds no zero. A result of 256 in a 256-byte
    // buffer may be cut, so it is read again with 512.
    if (static_cast<size_t>(n) < path.size()) {
      path.resize(static_cast<size_t>(n));
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace

String16 GetExecutablePath() { return Utf8ToString16(ExecutablePathBytes()); }

String16 GetExecutableFolder() {
  std::string path = ExecutablePathBytes();
  size_t nSep = path.rfind('/');
  if (nSep == std::string::npos) return String16();
  // Keeps the slash: "/opt/app/tool" gives "/opt/app/".
  return Utf8ToString16(path.substr(0, nSep + 1));
}
