// The running processes as the sweep sees them: a snapshot of process ids,
// the image path of each, and the means to end one. The system's source
// works on Win32; POSIX has no worm processes to end, and its source
// reports that it lacks the privilege, so a sweep there examines nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/bool32.h"
#include "platform/text16.h"

class ProcessSource {
 public:
  virtual ~ProcessSource() = default;
  // Enables the debug privilege of the process token; TRUE when the
  // adjustment call succeeded.
  virtual BOOL EnableDebugPrivilege() = 0;
  // The ids of all processes, in the snapshot's order; false without one.
  virtual bool TakeSnapshot(std::vector<uint32_t>& ids) = 0;
  // The full path of the process's main executable (room for 520
  // characters, a longer one arrives cut); false when the process cannot be
  // opened with all access or the path cannot be read.
  virtual bool ReadImagePath(uint32_t dwProcessId, String16& strPath) = 0;
  // Opens the process anew and ends it with exit code 1.
  virtual BOOL KillProcess(uint32_t dwProcessId) = 0;
  virtual void Sleep(uint32_t dwMilliseconds) = 0;
};

// The machine's processes.
ProcessSource& SystemProcessSource();

// The debug privilege step on its own (the dialog runs it at start).
BOOL EnableDebugPrivilege();
