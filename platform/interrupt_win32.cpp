// Win32 implementation of interrupt.h: a console control handler. The
// system calls it on a thread it starts for the event; the handler takes
// no context, so the one live watch is found through a pointer here.
#include "platform/interrupt.h"

#include "platform/win32_api.h"

namespace {

std::atomic<CInterruptWatch*> s_pWatch{nullptr};

BOOL WINAPI OnConsoleControl(DWORD dwType) {
  if (dwType != CTRL_C_EVENT && dwType != CTRL_BREAK_EVENT) return FALSE;
  CInterruptWatch* pWatch = s_pWatch.load();
  if (pWatch == nullptr) return FALSE;
  pWatch->OnInterrupt();
  return TRUE;
}

}  // namespace

CInterruptWatch::CInterruptWatch(void (*pfnOnInterrupt)(void*), void* pContext)
    : m_pfnOnInterrupt(pfnOnInterrupt), m_pContext(pContext) {
  s_pWatch.store(this);
  ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

CInterruptWatch::~CInterruptWatch() {
  ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
  s_pWatch.store(nullptr);
}

void CInterruptWatch::OnInterrupt() {
  m_bInterrupted.store(true);
  m_pfnOnInterrupt(m_pContext);
}

