// One scan as its own thread sees it: the state it counts in, the dialog it
// reports to, its ticket, and the file check it calls. The walk and the
// sweep make every change through here, so a stop cuts them off whole
// (scan_control.h).
//
// One call into the dialog per entry. Each call into the dialog's thread
// costs a thread switch there and back, so the sweep and the walk show an
// entry and the counters refresh owed by the entry before in the same call
// (ShowItem): the counters line reads the same at every moment the scan
// can be seen to stand (while it checks a file, holds paused, or ends), as
// if each refresh had been a call of its own right after its file. The
// refresh is owed only until the next call into the dialog of any kind,
// which pays it first, so calls still reach the dialog in the order the
// scan made them.
#pragma once

#include <cstdint>
#include <set>
#include <utility>

#include "platform/dir_listing.h"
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

  // Item boundary: waits while paused (having shown the counters owed, so
  // a held scan shows what it has done); false once the scan is stopped.
  bool AtBoundary();
  bool IsStopped() const { return !m_state.control.IsCurrent(m_nTicket); }

  // Runs fn() on this thread under the scan's lock, unless stopped.
  template <class Fn>
  bool Apply(Fn&& fn) {
    return m_state.control.Apply(m_nTicket, std::forward<Fn>(fn));
  }

  // Runs fn() on the dialog's thread under the scan's lock, unless stopped;
  // returns when it has run or was dropped. An owed counters refresh runs
  // first, in the same call.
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

  // The current-item line shows strItem (SetCurrentItemText), after the
  // counters refresh owed, if any: one call into the dialog.
  bool ShowItem(const String16& strItem);
  // The counters line is to show the counters now (UpdateCounters): owed
  // until the next call into the dialog or a held boundary.
  void RefreshCounters() { m_bCountersOwed = true; }
  // Pays an owed refresh with a call of its own; false once stopped.
  bool ShowOwedCounters() { return !m_bCountersOwed || ApplyOnDialog([] {}); }

  // The file check alone (1 for the worm). It runs outside the lock: it
  // may take long, and a stop must not wait for it.
  int CheckFile(const Char16* pszPath) const { return m_pfnCheckFile(pszPath); }

  // A detection's effects, all of them or none: nVirusFound grows by one
  // and fnShow (its row and log line) runs, in one call on the dialog's
  // thread under the scan's lock. False, with nothing counted or shown,
  // once the scan is stopped.
  template <class Fn>
  bool CountDetection(Fn&& fnShow) {
    return ApplyOnDialog([&] {
      m_state.nVirusFound.fetch_add(1);
      fnShow();
    });
  }

  // Whether strFolder is to be entered: false when the folder it leads to
  // was entered before in this scan (through a link or junction back into
  // the tree, or a second way to one folder). A folder whose identity
  // cannot be taken is entered.
  bool EnterFolder(const String16& strFolder);

 private:
  template <class Fn>
  bool OnDialog(Fn& fn, bool bFinish) {
    if (IsStopped()) return false;  // spare the dialog a call that would do nothing
    struct Work {
      CScanControl* pControl;
      CScanHost* pHost;
      uint32_t nTicket;
      Fn* pFn;
      bool bCounters;
      bool bFinish;
      bool bRan;
    } work{&m_state.control, &m_host, m_nTicket, &fn, m_bCountersOwed, bFinish, false};
    m_host.CallOnDialogThread(
        [](void* pContext) {
          auto* pWork = static_cast<Work*>(pContext);
          auto all = [pWork] {
            if (pWork->bCounters) pWork->pHost->UpdateCounters();
            (*pWork->pFn)();
          };
          pWork->bRan = pWork->bFinish ? pWork->pControl->ApplyAndFinish(pWork->nTicket, all)
                                       : pWork->pControl->Apply(pWork->nTicket, all);
        },
        &work);
    if (work.bRan) m_bCountersOwed = false;
    return work.bRan;
  }

  ScanState& m_state;
  CScanHost& m_host;
  uint32_t m_nTicket;
  CheckFileFn m_pfnCheckFile;
  bool m_bCountersOwed = false;  // scan thread only
  std::set<FolderIdentity> m_enteredFolders;  // scan thread only
};
