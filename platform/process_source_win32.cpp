// Win32 implementation of process_source.h: the debug privilege, a Toolhelp
// snapshot of the processes, their image paths and their termination.
#include "platform/process_source.h"

#include <vector>

#include "platform/fs_redirection.h"
#include "platform/os_handles.h"
#include "platform/win32_api.h"

#include <psapi.h>
#include <tlhelp32.h>

namespace {

constexpr DWORD IMAGE_PATH_CHARS = 520;
// The longest path the system gives.
constexpr DWORD LONGEST_PATH_CHARS = 32768;

using QueryImageNameFn = BOOL(WINAPI*)(HANDLE, DWORD, LPWSTR, PDWORD);

// Under WoW64 the image path comes from QueryFullProcessImageNameW (the
// system's record of the file the process was made from), for every
// process: GetModuleFileNameExW reads the process's module list, which a
// 32-bit process cannot read in a 64-bit one (it fails), so 64-bit
// processes would go unexamined. Looked up at run time: systems before
// Vista lack it, and have no use for it (none of them runs this build under
// WoW64 but XP x64, where the module list is read as before).
QueryImageNameFn QueryImageName() {
  if (!RunsUnderWow64()) return nullptr;
  HMODULE hKernel = GetModuleHandleW(L"kernel32.dll");
  if (hKernel == nullptr) return nullptr;
  return reinterpret_cast<QueryImageNameFn>(
      reinterpret_cast<void*>(GetProcAddress(hKernel, "QueryFullProcessImageNameW")));
}

// The path, cut as the module list's answer is when longer than the room.
bool ReadImageName(QueryImageNameFn pfnQuery, HANDLE hProcess, String16& strPath) {
  std::vector<wchar_t> buf(LONGEST_PATH_CHARS);
  DWORD cch = LONGEST_PATH_CHARS;
  if (!pfnQuery(hProcess, 0, buf.data(), &cch) || cch == 0) return false;
  strPath.assign(AsChar16(buf.data()), cch < IMAGE_PATH_CHARS ? cch : IMAGE_PATH_CHARS - 1);
  return true;
}

class SystemProcesses : public ProcessSource {
 public:
  BOOL EnableDebugPrivilege() override { return ::EnableDebugPrivilege(); }

  bool TakeSnapshot(std::vector<uint32_t>& ids) override {
    ids.clear();
    SnapshotHandle hSnapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!hSnapshot.IsValid()) return false;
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
    if (!hProcess.IsValid()) return false;
    if (m_pfnQueryImageName != nullptr) return ReadImageName(m_pfnQueryImageName, hProcess.Get(), strPath);
    wchar_t szPath[IMAGE_PATH_CHARS] = {};
    DWORD n = GetModuleFileNameExW(hProcess.Get(), nullptr, szPath, IMAGE_PATH_CHARS);
    if (n == 0) return false;
    strPath.assign(AsChar16(szPath), n < IMAGE_PATH_CHARS ? n : IMAGE_PATH_CHARS - 1);
    return true;
  }

  BOOL KillProcess(uint32_t dwProcessId) override {
    KernelHandle hProcess(OpenProcess(PROCESS_ALL_ACCESS, FALSE, dwProcessId));
    if (!hProcess.IsValid()) return FALSE;
    return TerminateProcess(hProcess.Get(), 1) ? TRUE : FALSE;
  }

  void Sleep(uint32_t dwMilliseconds) override { ::Sleep(dwMilliseconds); }

 private:
  QueryImageNameFn m_pfnQueryImageName = QueryImageName();  // none unless under WoW64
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
