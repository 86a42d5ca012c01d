// POSIX implementation of read_guard.h: a SIGBUS handler that jumps back to
// the innermost guard whose range holds the faulting address.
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
struct sigaction g_saBefore;

void OnBusError(int nSignal, siginfo_t* pInfo, void* pUcontext) {
  uintptr_t addr = reinterpret_cast<uintptr_t>(pInfo->si_addr);
  for (GuardFrame* pFrame = t_pInnermost; pFrame != nullptr; pFrame = pFrame->pOuter) {
    if (addr - pFrame->lo < pFrame->cb) {
      siglongjmp(pFrame->env, 1);  // SA_NODEFER: the signal is not left blocked
    }
  }
  // Not a guarded read: behave as if this handler were not there.
  if (g_saBefore.sa_flags & SA_SIGINFO) {
    if (g_saBefore.sa_sigaction != nullptr) {
      g_saBefore.sa_sigaction(nSignal, pInfo, pUcontext);
      return;
    }
  } else if (g_saBefore.sa_handler != SIG_DFL && g_saBefore.sa_handler != SIG_IGN) {
    g_saBefore.sa_handler(nSignal);
    return;
  }
  signal(nSignal, SIG_DFL);  // the faulting read runs again and ends the process
}

void InstallHandler() {
  struct sigaction sa = {};
  sa.sa_sigaction = OnBusError;
  sa.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGBUS, &sa, &g_saBefore);
}

}  // namespace

bool GuardedRead(const void* pb, size_t cb, void (*pfnRead)(void*), void* pContext) {
  static std::once_flag s_installed;
  std::call_once(s_installed, InstallHandler);

  GuardFrame frame;
  frame.lo = reinterpret_cast<uintptr_t>(pb);
  frame.cb = cb;
  frame.pOuter = t_pInnermost;
  // No signal mask is saved: it costs a system call per guard, and
  // SA_NODEFER keeps SIGBUS unblocked across the jump.
  if (sigsetjmp(frame.env, 0) != 0) {
    t_pInnermost = frame.pOuter;
    return false;
  }
  t_pInnermost = &frame;
  pfnRead(pContext);
  t_pInnermost = frame.pOuter;
  return true;
}
