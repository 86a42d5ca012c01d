// Ctrl+C for a command-line program that wants to stop cleanly: while a
// CInterruptWatch lives, an interrupt (Ctrl+C or Ctrl+Break on a Windows
// console; SIGINT or SIGTERM on POSIX) does not end the process but calls
// pfnOnInterrupt(pContext) on a thread of the watch's own, never inside a
// signal handler, so the call may take locks. The system's default comes
// back when the watch goes.
//
// POSIX: make the watch before starting any other thread; the threads
// started while it lives leave the two signals to it.
#pragma once

#include <atomic>

class CInterruptWatch {
 public:
  CInterruptWatch(void (*pfnOnInterrupt)(void* pContext), void* pContext);
  ~CInterruptWatch();
  CInterruptWatch(const CInterruptWatch&) = delete;
  CInterruptWatch& operator=(const CInterruptWatch&) = delete;

  bool Interrupted() const { return m_bInterrupted.load(); }

  // The watch's thread: one interrupt seen.
  void OnInterrupt();

 private:
  void (*m_pfnOnInterrupt)(void*);
  void* m_pContext;
  std::atomic<bool> m_bInterrupted{false};
  void* m_pSystem = nullptr;  // the OS side (interrupt_<os>.cpp)
};
