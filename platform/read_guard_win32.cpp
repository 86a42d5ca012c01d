// Win32 implementation of read_guard.h. mingw's g++ has no __try, so a
// vectored exception handler catches the fault. It does not jump out of the
// exception dispatch itself: it lets the dispatch finish by resuming the
// thread in a landing function, which jumps back to the guard's frame.
#include "platform/read_guard.h"

#include <cstdint>
#include <mutex>

#include "platform/win32_api.h"

namespace {

struct GuardFrame {
  void* jmp[5];  // __builtin_setjmp buffer
  uintptr_t lo;
  uintptr_t cb;
  GuardFrame* pOuter;
};

thread_local GuardFrame* t_pInnermost = nullptr;
thread_local GuardFrame* t_pLanding = nullptr;

[[noreturn]] void LandAfterFault() { __builtin_longjmp(t_pLanding->jmp, 1); }

LONG CALLBACK OnException(EXCEPTION_POINTERS* pInfo) {
  const EXCEPTION_RECORD* pRecord = pInfo->ExceptionRecord;
  if (pRecord->ExceptionCode != EXCEPTION_IN_PAGE_ERROR &&
      pRecord->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  if (pRecord->NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
  uintptr_t addr = static_cast<uintptr_t>(pRecord->ExceptionInformation[1]);
  for (GuardFrame* pFrame = t_pInnermost; pFrame != nullptr; pFrame = pFrame->pOuter) {
    if (addr - pFrame->lo < pFrame->cb) {
      t_pLanding = pFrame;
      CONTEXT* pContext = pInfo->ContextRecord;
      // Resume in LandAfterFault as if it had been called, on the thread's own
      // stack below the faulting frame.
#if defined(__x86_64__)
      DWORD64 sp = ((pContext->Rsp - 512) & ~static_cast<DWORD64>(15)) - 8;
      pContext->Rsp = sp;
      pContext->Rip = reinterpret_cast<DWORD64>(&LandAfterFault);
#elif defined(__i386__)
      DWORD sp = ((pContext->Esp - 512) & ~static_cast<DWORD>(15)) - 4;
      pContext->Esp = sp;
      pContext->Eip = reinterpret_cast<DWORD>(&LandAfterFault);
#else
#error "unsupported processor"
#endif
      return EXCEPTION_CONTINUE_EXECUTION;
    }
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

bool GuardedRead(const void* pb, size_t cb, void (*pfnRead)(void*), void* pContext) {
  static std::once_flag s_installed;
  std::call_once(s_installed, [] { AddVectoredExceptionHandler(1, OnException); });

  GuardFrame frame;
  frame.lo = reinterpret_cast<uintptr_t>(pb);
  frame.cb = cb;
  frame.pOuter = t_pInnermost;
  if (__builtin_setjmp(frame.jmp) != 0) {
    t_pInnermost = frame.pOuter;
    return false;
  }
  t_pInnermost = &frame;
  pfnRead(pContext);
  t_pInnermost = frame.pOuter;
  return true;
}
