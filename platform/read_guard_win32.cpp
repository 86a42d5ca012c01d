// Win32 implementation of read_guard.h. mingw's g++ has no __try, so a
// vectored exception handler catches the fault. It does not jump out of the
// exception dispatch itself: it lets the dispatch finish by resuming the
// thread in a landing function, which jumps back to the guard's frame.
//
// The handler is registered only while some thread is inside a guard: the
// first guard to start adds it, the last to end removes it. A library that
// holds this code can then be unloaded without leaving a handler behind
// that points into freed memory.
#include "platform/read_guard.h"

#include <cstdint>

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

// Threads inside a guard, and the handler registered for them; both change
// together under the lock. A statically initialised lock has no
// constructor or destructor to run at load and unload.
SRWLOCK g_lock = SRWLOCK_INIT;
unsigned g_nGuardedThreads = 0;
PVOID g_hHandler = nullptr;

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

// Called by a thread's outermost guard only: nested guards share its
// registration.
bool EnterGuardedThread() {
  AcquireSRWLockExclusive(&g_lock);
  if (g_nGuardedThreads == 0) g_hHandler = AddVectoredExceptionHandler(1, OnException);
  bool bRegistered = g_hHandler != nullptr;
  if (bRegistered) ++g_nGuardedThreads;
  ReleaseSRWLockExclusive(&g_lock);
  return bRegistered;
}

void LeaveGuardedThread() {
  AcquireSRWLockExclusive(&g_lock);
  if (g_nGuardedThreads != 0 && --g_nGuardedThreads == 0 && g_hHandler != nullptr) {
    RemoveVectoredExceptionHandler(g_hHandler);
    g_hHandler = nullptr;
  }
  ReleaseSRWLockExclusive(&g_lock);
}

}  // namespace

bool GuardedRead(const void* pb, size_t cb, void (*pfnRead)(void*), void* pContext) {
  bool bOutermost = t_pInnermost == nullptr;
  // Without a handler a fault would end the process: give the read up.
  if (bOutermost && !EnterGuardedThread()) return false;
  // A thread's first use of a thread_local may allocate (mingw emulates
  // them): make it here, so the handler never does.
  t_pLanding = nullptr;

  GuardFrame frame;
  frame.lo = reinterpret_cast<uintptr_t>(pb);
  frame.cb = cb;
  frame.pOuter = t_pInnermost;
  bool bRead = true;
  if (__builtin_setjmp(frame.jmp) == 0) {
    t_pInnermost = &frame;
    pfnRead(pContext);
  } else {
    bRead = false;
  }
  t_pInnermost = frame.pOuter;
  if (bOutermost) LeaveGuardedThread();
  return bRead;
}

void RemoveReadGuardHandler() {
  AcquireSRWLockExclusive(&g_lock);
  if (g_hHandler != nullptr) RemoveVectoredExceptionHandler(g_hHandler);
  g_hHandler = nullptr;
  g_nGuardedThreads = 0;
  ReleaseSRWLockExclusive(&g_lock);
}
