// A program started as a helper of this one, spoken to through two pipes:
// bytes written go to its standard input, its standard output is read back.
// It shares this program's standard error and nothing else: no other
// handle or descriptor of this process reaches it.
//
// The child starts with interrupts (Ctrl+C, SIGINT) held back, so that it
// can choose to ignore them (IgnoreInterrupts, interrupt.h) before any can
// end it: the program that started it decides when the work stops. On
// Windows it has no console of its own.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/os_handles.h"
#include "platform/text16.h"

class CChildProcess {
 public:
  CChildProcess() = default;
  // Closes the child's input, so that it sees the end of it, and waits for
  // it to end.
  ~CChildProcess();
  CChildProcess(const CChildProcess&) = delete;
  CChildProcess& operator=(const CChildProcess&) = delete;

  // Runs the program at strProgram (a full path, never searched for) with
  // the arguments. False when it cannot be started.
  bool Start(const String16& strProgram, const std::vector<String16>& args);

  // Writes all cb bytes; false when the child is gone or never started.
  bool Write(const void* pb, size_t cb);
  // Reads what the child wrote, at most cb bytes, waiting for at least one:
  // the count, 0 at the end of its output, -1 on failure.
  long Read(void* pb, size_t cb);

  // The child's input ends; then waits for the child and gives its exit
  // status (-1 when it did not exit normally or never started).
  int Finish();

 private:
  ChildProcessHandles m_handles;
  bool m_bStarted = false;
};

// The helper's side of the pipes: its standard input and output, as bytes.
// Read answers as CChildProcess::Read does; Write as CChildProcess::Write.
long ReadStandardInput(void* pb, size_t cb);
bool WriteStandardOutput(const void* pb, size_t cb);
