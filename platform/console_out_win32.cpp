// Win32 implementation of console_out.h: WriteConsoleW on a console, UTF-8
// bytes through stdio (in binary mode, so lines keep their own ends) on a
// pipe or file.
#include "platform/console_out.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/win32_api.h"

namespace {

FILE* StreamFile(ConsoleStream stream) { return stream == CONSOLE_STDOUT ? stdout : stderr; }

HANDLE StreamHandle(ConsoleStream stream) {
  return GetStdHandle(stream == CONSOLE_STDOUT ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

void EnsureBinary(ConsoleStream stream) {
  static bool s_bDone[2] = {false, false};
  if (!s_bDone[stream]) {
    _setmode(_fileno(StreamFile(stream)), _O_BINARY);
    s_bDone[stream] = true;
  }
}

}  // namespace

bool IsTerminal(ConsoleStream stream) {
  DWORD dwMode = 0;
  return GetConsoleMode(StreamHandle(stream), &dwMode) != FALSE;
}

void WriteConsoleText(ConsoleStream stream, std::u16string_view text) {
  if (IsTerminal(stream)) {
    std::fflush(StreamFile(stream));
    DWORD cchWritten = 0;
    WriteConsoleW(StreamHandle(stream), text.data(), static_cast<DWORD>(text.size()), &cchWritten,
                  nullptr);
    return;
  }
  WriteConsoleBytes(stream, String16ToUtf8(text));
}

void WriteConsoleBytes(ConsoleStream stream, std::string_view bytes) {
  EnsureBinary(stream);
  std::fwrite(bytes.data(), 1, bytes.size(), StreamFile(stream));
}

void FlushConsole(ConsoleStream stream) { std::fflush(StreamFile(stream)); }
