// A library planted beside a program under the name of a system library.
// When the loader takes it, it says so on standard error and leaves a file
// "<its own path>.ran" beside itself; it exports nothing.
#include "platform/win32_api.h"

BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
  if (dwReason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t szPath[MAX_PATH + 8] = {};
  const DWORD cch = ::GetModuleFileNameW(hInstance, szPath, MAX_PATH);
  if (cch == 0 || cch >= MAX_PATH) return TRUE;
  DWORD cbWritten = 0;
  char szLine[] = "planted library loaded\n";
  ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), szLine, sizeof szLine - 1, &cbWritten, nullptr);
  ::lstrcatW(szPath, L".ran");
  HANDLE hFile = ::CreateFileW(szPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (hFile != INVALID_HANDLE_VALUE) ::CloseHandle(hFile);
  return TRUE;
}
