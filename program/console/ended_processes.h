// The system's processes as the console scanner's sweep sees them: the
// same source, and each process it ends is told to the console, with its
// id and image path, for a line of its own.
#pragma once

#include <map>

#include "platform/process_source.h"
#include "program/console/console_host.h"

class CEndedProcesses : public ProcessSource {
 public:
  CEndedProcesses(ProcessSource& source, CConsoleHost& host) : m_source(source), m_host(host) {}

  BOOL EnableDebugPrivilege() override { return m_source.EnableDebugPrivilege(); }
  bool TakeSnapshot(std::vector<uint32_t>& ids) override { return m_source.TakeSnapshot(ids); }
  bool ReadImagePath(uint32_t dwProcessId, String16& strPath) override;
  BOOL KillProcess(uint32_t dwProcessId) override;
  void Sleep(uint32_t dwMilliseconds) override { m_source.Sleep(dwMilliseconds); }

 private:
  ProcessSource& m_source;
  CConsoleHost& m_host;
  std::map<uint32_t, String16> m_images;  // image path last read per process
};
