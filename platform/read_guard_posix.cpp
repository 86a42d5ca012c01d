// POSIX implementation of read_guard.h: a SIGBUS handler that jumps back to
// the innermost guard whose range holds the faulting address.
//
// The handler is installed only while some thread is inside a guard: the
// first guard to start installs it, the last to end puts the action that was
// there before back. Each installation takes whatever action is current at
// that moment as the one to pass other faults on to.
#include "platform/read_guard.h"

#include <setjmp.h>
#include <signal.h>

#include <cstdint>
#include <mutex>

namespace {

struct GuardFrame {
  sigjmp_buf env;
  uintptr_t lo;
  uintptr_t cb;
  GuardFrame* pOuter;
};

thread_local GuardFrame* t_pInnermost = nullptr;

// Threads inside a guard, and the action that was in place before the
// handler; both change together under the lock.
std::mutex g_lock;
unsigned g_nGuardedThreads = 0;
bool g_bInstalled = false;
struct sigaction g_saBefore;

// A fault that is not a guarded read's: handled as the action in place
// before this handler would have handled it.
void PassOn(int nSignal, siginfo_t* pInfo, void* pUcontext) {
  if (g_saBefore.sa_flags & SA_SIGINFO) {
    if (g_saBefore.sa_sigaction != nullptr) {
      g_saBefore.sa_sigaction(nSignal, pInfo, pUcontext);
      return;
    }
  } else if (g_saBefore.sa_handler != SIG_DFL && g_saBefore.sa_handler != SIG_IGN) {
    g_saBefore.sa_handler(nSignal);
    return;
  }
  // The default action (a fault cannot be ignored): the faulting read runs
  // again and ends the process.
  signal(nSignal, SIG_DFL);
}

void OnBusError(int nSignal, siginfo_t* pInfo, void* pUcontext) {
  uintptr_t addr = reinterpret_cast<uintptr_t>(pInfo->si_addr);
  for (GuardFrame* pFrame = t_pInnermost; pFrame != nullptr; pFrame = pFrame->pOuter) {
    if (addr - pFrame->lo < pFrame->cb) {
      siglongjmp(pFrame->env, 1);  // SA_NODEFER: the signal is not left blocked
    }
  }
  PassOn(nSignal, pInfo, pUcontext);
}

// Called by a thread's outermost guard only: nested guards share it.
bool EnterGuardedThread() {
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_nGuardedThreads == 0) {
    struct sigaction sa = {};
    sa.sa_sigaction = OnBusError;
    sa.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    g_bInstalled = sigaction(SIGBUS, &sa, &g_saBefore) == 0;
    if (!g_bInstalled) return false;
  }
  ++g_nGuardedThreads;
  return true;
}

void RestoreBefore() {
  if (g_bInstalled) sigaction(SIGBUS, &g_saBefore, nullptr);
  g_bInstalled = false;
}

void LeaveGuardedThread() {
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_nGuardedThreads != 0 && --g_nGuardedThreads == 0) RestoreBefore();
}

}  // namespace

bool GuardedRead(const void* pb, size_t cb, void (*pfnRead)(void*), void* pContext) {
  bool bOutermost = t_pInnermost == nullptr;
  // Without the handler a fault would end the process: give the read up.
  if (bOutermost && !EnterGuardedThread()) return false;

  GuardFrame frame;
  frame.lo = reinterpret_cast<uintptr_t>(pb);
  frame.cb = cb;
  frame.pOuter = t_pInnermost;
  bool bRead = true;
  // No signal mask is saved: it costs a system call per guard, and
  // SA_NODEFER keeps SIGBUS unblocked across the jump.
  if (sigsetjmp(frame.env, 0) == 0) {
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
  std::lock_guard<std::mutex> lock(g_lock);
  RestoreBefore();
  g_nGuardedThreads = 0;
}
