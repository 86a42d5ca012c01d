// Win32 implementation of fs_redirection.h. The redirection calls are
// looked up at run time: old 32-bit systems lack them. The x64 build is
// never redirected and looks up nothing.
#include "platform/fs_redirection.h"

#include "platform/full_path_win32.h"
#include "platform/win32_api.h"

namespace {

using DisableFn = BOOL(WINAPI*)(PVOID*);
using RevertFn = BOOL(WINAPI*)(PVOID);

// The redirection calls, or none when the process is not under WoW64.
// Looked up once: what the system offers does not change while it runs.
struct Redirection {
  DisableFn pfnDisable = nullptr;
  RevertFn pfnRevert = nullptr;
};

Redirection LookUpRedirection() {
  Redirection calls;
#ifndef _WIN64  // a 64-bit process is never redirected
  HMODULE hKernel = ::GetModuleHandleW(L"kernel32.dll");
  if (hKernel == nullptr) return calls;
  using IsWow64Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
  auto pfnIsWow64 = reinterpret_cast<IsWow64Fn>(
      reinterpret_cast<void*>(::GetProcAddress(hKernel, "IsWow64Process")));
  BOOL bWow64 = FALSE;
  if (pfnIsWow64 == nullptr || !pfnIsWow64(::GetCurrentProcess(), &bWow64) || !bWow64) return calls;
  auto pfnDisable = reinterpret_cast<DisableFn>(
      reinterpret_cast<void*>(::GetProcAddress(hKernel, "Wow64DisableWow64FsRedirection")));
  auto pfnRevert = reinterpret_cast<RevertFn>(
      reinterpret_cast<void*>(::GetProcAddress(hKernel, "Wow64RevertWow64FsRedirection")));
  if (pfnDisable != nullptr && pfnRevert != nullptr) {
    calls.pfnDisable = pfnDisable;
    calls.pfnRevert = pfnRevert;
  }
#endif
  return calls;
}

const Redirection& SystemRedirection() {
  static const Redirection s_calls = LookUpRedirection();
  return s_calls;
}

String16 WindowsDir() {
  wchar_t sz[MAX_PATH + 1] = {};
  UINT n = ::GetSystemWindowsDirectoryW(sz, MAX_PATH + 1);
  return n == 0 || n > MAX_PATH ? String16() : String16(AsChar16(sz), n);
}

}  // namespace

CRealFileSystem::CRealFileSystem() {
  const Redirection& calls = SystemRedirection();
  if (calls.pfnDisable != nullptr) m_bTurnedOff = calls.pfnDisable(&m_pOldValue) != FALSE;
}

CRealFileSystem::~CRealFileSystem() {
  if (m_bTurnedOff) SystemRedirection().pfnRevert(m_pOldValue);
}

bool RunsUnderWow64() { return SystemRedirection().pfnDisable != nullptr; }

String16 RealFileSystemSpelling(const Char16* pszPath) {
  if (!RunsUnderWow64()) return pszPath;
  String16 strFull = Win32FullPath(pszPath);
  return strFull.empty() ? String16(pszPath) : SpellThroughSysnative(strFull, WindowsDir());
}
