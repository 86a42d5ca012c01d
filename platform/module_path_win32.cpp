// Win32 implementation of module_path.h.
#include "platform/module_path.h"

#include <vector>

#include "platform/win32_api.h"

String16 GetExecutablePath() {
  // Grows the buffer until the path fits: a path cut short would name some
  // other folder.
  std::vector<wchar_t> buf(MAX_PATH);
  DWORD n = 0;
  for (;;) {
    n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return String16();
    if (n < buf.size()) break;
    if (buf.size() >= 32768) return String16();
    buf.resize(buf.size() * 2);
  }
  return String16(AsChar16(buf.data()), n);
}

String16 GetExecutableFolder() {
  String16 path = GetExecutablePath();
  size_t nSep = path.rfind(u'\\');
  if (nSep == String16::npos) return String16();
  return path.substr(0, nSep + 1);
}
