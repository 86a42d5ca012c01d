// Win32 implementation of system_library_win32.h.
#include "platform/system_library_win32.h"

#include <string>

#include "platform/system_dir.h"

void* KernelProcAddress(const char* pszName) {
  HMODULE hKernel = ::GetModuleHandleW(L"kernel32.dll");
  if (hKernel == nullptr) return nullptr;
  return reinterpret_cast<void*>(::GetProcAddress(hKernel, pszName));
}

HMODULE LoadSystemLibrary(const wchar_t* pszName) {
  // AddDllDirectory came with the search flags: where it is, they are.
  if (KernelProcAddress("AddDllDirectory") != nullptr) {
    return ::LoadLibraryExW(pszName, nullptr, SEARCH_SYSTEM_FOLDER_ONLY);
  }
  // Older systems: the full path, and the library's own imports searched
  // from its folder first.
  Char16 szDir[MAX_PATH];
  const uint32_t cch = GetSystemDirectory16(szDir, MAX_PATH);
  if (cch == 0 || cch >= MAX_PATH) return nullptr;
  std::wstring strPath(AsWide(szDir), cch);
  strPath += L'\\';
  strPath += pszName;
  return ::LoadLibraryExW(strPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
