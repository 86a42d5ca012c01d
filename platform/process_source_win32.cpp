// Win32 implementation of process_source.h: the debug privilege, a Toolhelp
// snapshot of the processes, their image paths and their termination.
#include "platform/process_source.h"

#include "platform/win32_api.h"

#include <psapi.h>
#include <tlhelp32.h>

namespace {

// Handles that are invalid at INVALID_HANDLE_VALUE (snapshots) or at null
// (tokens, processes) are closed by these two owners.
class SnapshotHandle {
 public:
  explicit SnapshotHandle(HANDLE h) : m_h(h) {}
  ~SnapshotHandle() {
    if (m_h != INVALID_HANDLE_VALUE) CloseHandle(m_h);
  }
  SnapshotHandle(const SnapshotHandle&) = delete;
  SnapshotHandle& operator=(const SnapshotHandle&) = delete;
  HANDLE Get() const { return m_h; }

 private:
  HANDLE m_h;
};

class KernelHandle {
 public:
  explicit KernelHandle(HANDLE h) : m_h(h) {}
  ~KernelHandle() {
    if (m_h != nullptr) CloseHandle(m_h);
  }
  KernelHandle(const KernelHandle&) = delete;
  KernelHandle& operator=(const KernelHandle&) = delete;
  HANDLE Get() const { return m_h; }

 private:
  HANDLE m_h;
};

constexpr DWORD IMAGE_PATH_CHARS = 520;

class SystemProcesses : public ProcessSource {
 public:
  BOOL EnableDebugPrivilege() override { return ::EnableDebugPrivilege(); }

  bool TakeSnapshot(std::vector<uint32_t>& ids) override {
    ids.clear();
    SnapshotHandle hSnapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (hSnapshot.Get() == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL bMore = Process32FirstW(hSnapshot.Get(), &entry); bMore;
         bMore = Process32NextW(hSnapshot.Get(), &entry)) {
      ids.push_back(entry.th32ProcessID);
    }
    return true;
  }

  bool ReadImagePath(uint32_t dwProcessId, String16& strPath) override {
    KernelHandle hProcess(OpenProcess(PROCESS_ALL_ACCESS, FALSE, dwProcessId));
    if (hProcess.Get() == nullptr) return false;
    wchar_t szPath[IMAGE_PATH_CHARS] = {};
    DWORD n = GetModuleFileNameExW(hProcess.Get(), nullptr, szPath, IMAGE_PATH_CHARS);
    if (n == 0) return false;
    strPath.assign(AsChar16(szPath), n < IMAGE_PATH_CHARS ? n : IMAGE_PATH_CHARS - 1);
    return true;
  }

  BOOL KillProcess(uint32_t dwProcessId) override {
    KernelHandle hProcess(OpenProcess(PROCESS_ALL_ACCESS, FALSE, dwProcessId));
    if (hProcess.Get() == nullptr) return FALSE;
    return TerminateProcess(hProcess.Get(), 1) ? TRUE : FALSE;
  }

  void Sleep(uint32_t dwMilliseconds) override { ::Sleep(dwMilliseconds); }
};

}  // namespace

ProcessSource& SystemProcessSource() {
  static SystemProcesses s_source;
  return s_source;
}

BOOL EnableDebugPrivilege() {
  HANDLE hRawToken = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &hRawToken)) return FALSE;
  KernelHandle hToken(hRawToken);
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  if (!LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &privileges.Privileges[0].Luid)) {
    return FALSE;
  }
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  // Success of the call itself counts, even when not all was assigned.
  return AdjustTokenPrivileges(hToken.Get(), FALSE, &privileges, 0, nullptr, nullptr) ? TRUE : FALSE;
}
