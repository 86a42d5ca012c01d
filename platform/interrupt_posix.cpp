// POSIX implementation of interrupt.h: SIGINT and SIGTERM are blocked and
// taken by sigwait on a thread of the watch's own. SIGUSR1, sent to that
// thread alone, ends it.
#include "platform/interrupt.h"

#include <pthread.h>
#include <signal.h>

#include <thread>

namespace {

struct SignalThread {
  sigset_t set;
  sigset_t before;
  std::atomic<bool> bClosing{false};
  std::thread thread;
};

}  // namespace

CInterruptWatch::CInterruptWatch(void (*pfnOnInterrupt)(void*), void* pContext)
    : m_pfnOnInterrupt(pfnOnInterrupt), m_pContext(pContext) {
  auto* pSignals = new SignalThread;
  sigemptyset(&pSignals->set);
  sigaddset(&pSignals->set, SIGINT);
  sigaddset(&pSignals->set, SIGTERM);
  sigaddset(&pSignals->set, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &pSignals->set, &pSignals->before);
  pSignals->thread = std::thread([this, pSignals] {
    for (;;) {
      int nSignal = 0;
      if (sigwait(&pSignals->set, &nSignal) != 0) continue;
      if (nSignal == SIGUSR1) {
        if (pSignals->bClosing.load()) return;
        continue;
      }
      OnInterrupt();
    }
  });
  m_pSystem = pSignals;
}

CInterruptWatch::~CInterruptWatch() {
  auto* pSignals = static_cast<SignalThread*>(m_pSystem);
  pSignals->bClosing.store(true);
  pthread_kill(pSignals->thread.native_handle(), SIGUSR1);
  pSignals->thread.join();
  pthread_sigmask(SIG_SETMASK, &pSignals->before, nullptr);
  delete pSignals;
}

void CInterruptWatch::OnInterrupt() {
  m_bInterrupted.store(true);
  m_pfnOnInterrupt(m_pContext);
}
