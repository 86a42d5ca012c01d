// POSIX implementation of process_source.h. The worm runs only on Windows,
// so there is nothing to end here: the privilege step answers FALSE and a
// sweep examines nothing.
#include "platform/process_source.h"

namespace {

class NoProcesses : public ProcessSource {
 public:
  BOOL EnableDebugPrivilege() override { return FALSE; }
  bool TakeSnapshot(std::vector<uint32_t>& ids) override {
    ids.clear();
    return false;
  }
  bool ReadImagePath(uint32_t, String16&) override { return false; }
  BOOL KillProcess(uint32_t) override { return FALSE; }
  void Sleep(uint32_t) override {}
};

}  // namespace

ProcessSource& SystemProcessSource() {
  static NoProcesses s_source;
  return s_source;
}

BOOL EnableDebugPrivilege() { return FALSE; }
