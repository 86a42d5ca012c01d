// Text to standard output and standard error. On a Windows console the text
// goes out as UTF-16 through the console; everywhere else as UTF-8 bytes,
// with the stray bytes of a POSIX file name restored as they were.
#pragma once

#include <string_view>

enum ConsoleStream {
  CONSOLE_STDOUT,
  CONSOLE_STDERR,
};

bool IsTerminal(ConsoleStream stream);
void WriteConsoleText(ConsoleStream stream, std::u16string_view text);
// Raw bytes (already encoded), for output that must stay byte-exact.
void WriteConsoleBytes(ConsoleStream stream, std::string_view bytes);
void FlushConsole(ConsoleStream stream);
