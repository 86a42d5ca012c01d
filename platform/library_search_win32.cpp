// Win32 implementation of library_search.h.
#include "platform/library_search.h"

#include "platform/system_library_win32.h"

bool RestrictLibrarySearch() {
  using PFN_SET_DEFAULT_DLL_DIRECTORIES = BOOL(WINAPI*)(DWORD);
  auto pfnSet = reinterpret_cast<PFN_SET_DEFAULT_DLL_DIRECTORIES>(
      KernelProcAddress("SetDefaultDllDirectories"));
  if (pfnSet != nullptr && pfnSet(SEARCH_SYSTEM_FOLDER_ONLY)) return true;
  ::SetDllDirectoryW(L"");  // the current folder out, at least
  return false;
}
