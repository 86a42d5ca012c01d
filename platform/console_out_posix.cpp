// POSIX implementation of console_out.h: UTF-8 bytes through stdio.
#include "platform/console_out.h"

#include <unistd.h>

#include <cstdio>

#include "platform/text16.h"

namespace {

FILE* StreamFile(ConsoleStream stream) { return stream == CONSOLE_STDOUT ? stdout : stderr; }

}  // namespace

bool IsTerminal(ConsoleStream stream) {
  return ::isatty(stream == CONSOLE_STDOUT ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

void WriteConsoleText(ConsoleStream stream, std::u16string_view text) {
  WriteConsoleBytes(stream, String16ToUtf8(text));
}

void WriteConsoleBytes(ConsoleStream stream, std::string_view bytes) {
  // The length is explicit, so zero bytes inside the text go out too.
  std::fwrite(bytes.data(), 1, bytes.size(), StreamFile(stream));
}

// Output to a pipe or file can sit in stdio's buffer, so flush before writing to the same
// descriptor by other means.
void FlushConsole(ConsoleStream stream) { std::fflush(StreamFile(stream)); }
