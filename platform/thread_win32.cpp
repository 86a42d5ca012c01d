// Win32 implementation of thread.h: the handle is the thread's HANDLE.
#include "platform/thread.h"

#include <memory>

#include "platform/win32_api.h"

namespace {

// Carries both pointers through the single context argument of CreateThread.
struct StartRecord {
  ThreadProc pfnProc;
  void* pParam;
};

// Owns the record from entry and frees it once the procedure has returned; the procedure's result
// becomes the thread's exit code.
DWORD WINAPI Trampoline(LPVOID pContext) {
  std::unique_ptr<StartRecord> pStart(static_cast<StartRecord*>(pContext));
  return pStart->pfnProc(pStart->pParam);
}

}  // namespace

ThreadHandle StartThread(ThreadProc pfnProc, void* pParam, uint32_t* pdwThreadId) {
  auto pStart = std::make_unique<StartRecord>(StartRecord{pfnProc, pParam});
  DWORD dwId = 0;
  HANDLE hThread = CreateThread(nullptr, 0, Trampoline, pStart.get(), 0, &dwId);
  if (hThread == nullptr) return nullptr;
  // The running thread owns the record and may already have freed it, so this only lets go. When
  // creation fails, pStart still frees it.
  pStart.release();
  if (pdwThreadId != nullptr) *pdwThreadId = dwId;
  return hThread;
}

bool WaitForThread(ThreadHandle hThread, uint32_t dwMilliseconds) {
  return WaitForSingleObject(static_cast<HANDLE>(hThread), dwMilliseconds) == WAIT_OBJECT_0;
}

void CloseThread(ThreadHandle hThread) {
  if (hThread != nullptr) CloseHandle(static_cast<HANDLE>(hThread));
}
