// One scan as its own thread sees it: the state it counts in, the dialog it
// reports to, its ticket, and the file check it calls. The walk and the
// sweep make every change through here, so a stop cuts them off whole
// (scan_control.h).
#pragma once

#include <cstdint>
#include <utility>

#include "program/scan/scan_host.h"
#include "program/scan/scan_state.h"

using CheckFileFn = int (*)(const Char16* pszPath);

class CScanSession {
 public:
  // pfnCheckFile answers 1 for the worm, anything else for a clean item.
  CScanSession(ScanState& state, CScanHost& host, uint32_t nTicket, CheckFileFn pfnCheckFile);

  ScanState& State() { return m_state; }
  CScanHost& Host() { return m_host; }
  uint32_t Ticket() const { return m_nTicket; }

  // Item boundary: waits while paused; false once the scan is stopped.
  bool AtBoundary() { return m_state.control.WaitAtBoundary(m_nTicket); }
  bool IsStopped() const { return !m_state.control.IsCurrent(m_nTicket); }

  // Runs fn() on this thread under the scan's lock, unless stopped.
  template <class Fn>
  bool Apply(Fn&& fn) {
    return m_state.control.Apply(m_nTicket, std::forward<Fn>(fn));
  }

  // Runs fn() on the dialog's thread under the scan's lock, unless stopped;
  // returns when it has run or was dropped.
  template <class Fn>
  bool ApplyOnDialog(Fn&& fn) {
    return OnDialog(fn, false);
  }

  // The same for the last effect of a scan that ends by itself: once it
  // has run, the scan's ticket is retired.
  template <class Fn>
  bool FinishOnDialog(Fn&& fn) {
    return OnDialog(fn, true);
  }

  // Test and count: the file check on pszPath; on a detection nVirusFound
  // grows by one and the answer is 1, otherwise 0. A detection that arrives
  // after a stop is dropped and answers 0.
  int CheckAndCount(const Char16* pszPath);

  // The two halves of CheckAndCount, for a check made apart from its count
  // (the console scanner checks files on other threads): the file check
  // alone, and the count of its answer (1 counted as a detection, anything
  // else 0).
  int CheckFile(const Char16* pszPath) const { return m_pfnCheckFile(pszPath); }
  int CountAnswer(int nCheckAnswer);

 private:
  template <class Fn>
  bool OnDialog(Fn& fn, bool bFinish) {
    if (IsStopped()) return false;  // spare the dialog a call that would do nothing
    struct Work {
      CScanControl* pControl;
      uint32_t nTicket;
      Fn* pFn;
      bool bFinish;
      bool bRan;
    } work{&m_state.control, m_nTicket, &fn, bFinish, false};
    m_host.CallOnDialogThread(
        [](void* pContext) {
          auto* pWork = static_cast<Work*>(pContext);
          pWork->bRan = pWork->bFinish ? pWork->pControl->ApplyAndFinish(pWork->nTicket, *pWork->pFn)
                                       : pWork->pControl->Apply(pWork->nTicket, *pWork->pFn);
        },
        &work);
    return work.bRan;
  }

  ScanState& m_state;
  CScanHost& m_host;
  uint32_t m_nTicket;
  CheckFileFn m_pfnCheckFile;
};
