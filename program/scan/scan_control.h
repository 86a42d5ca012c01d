// Pause and stop of the scan thread, and what makes a stop final.
//
// Every scan runs under a ticket that BeginScan hands out. Whatever a scan
// does outside its own stack (counters and current item in ScanState, log
// lines, anything shown in the dialog) it does through Apply: the effect
// runs under this object's lock, and only while the scan's ticket is still
// the current one. RequestStop and BeginScan retire the current ticket
// under that same lock. Hence each effect lies wholly before or wholly
// after a stop: once RequestStop has returned, no effect of the stopped scan
// is under way and none can start, even from a thread still finishing a
// file check. A new scan may begin at once; the old thread can only find
// its ticket retired and return.
//
// A stop does not queue behind the effects: once RequestStop is called, the
// effects, boundaries and IsCurrent answer as stopped
// (a thread that makes one effect after another, such as the console's
// walk, would otherwise keep taking the lock first).
//
// The lock is held only while an effect runs, never while the scan thread
// waits for the dialog: work for the dialog takes the lock on the dialog's
// thread (see scan_host.h), and the dialog's thread is also the one that
// stops, so a stop never waits for a call it has to handle itself.
//
// Pause holds the scan thread at its next item boundary on a condition
// variable, without using the processor; stop wakes it. The pause flag is
// not held here: it is ScanState's bPaused, which the dialog reads. It is
// written only here, under the lock, so a resume cannot slip in between a
// waiting thread's test of the flag and its wait.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/bool32.h"

class CScanControl {
 public:
  // bPaused: the flag this object sets and clears; it outlives the object.
  explicit CScanControl(std::atomic<BOOL>& bPaused) : m_bPaused(bPaused) {}
  CScanControl(const CScanControl&) = delete;
  CScanControl& operator=(const CScanControl&) = delete;

  // Retires any current scan, clears the pause and answers the new ticket.
  uint32_t BeginScan();
  // Retires the current ticket (if any), clears the pause and releases a
  // paused thread.
  void RequestStop();
  // Sets, or clears and releases, the pause.
  void RequestPause();
  void RequestResume();

  bool IsCurrent(uint32_t nTicket) const;
  // A RequestStop has been called and has not yet retired the ticket.
  bool StopRequested() const { return m_nStopsWaiting.load() != 0; }

  // The scan thread's item boundary: waits while the scan is paused, then
  // answers true, or false as soon as the scan has been stopped.
  bool WaitAtBoundary(uint32_t nTicket);

  // The same, except that with bMayHold false a paused scan is not held but
  // answered BOUNDARY_HOLD, so the thread can finish something first.
  enum BoundaryAnswer { BOUNDARY_GO, BOUNDARY_STOP, BOUNDARY_HOLD };
  BoundaryAnswer PassBoundary(uint32_t nTicket, bool bMayHold);

  // Runs fn() under the lock when nTicket is current; answers whether it ran.
  template <class Fn>
  bool Apply(uint32_t nTicket, Fn&& fn) {
    if (StopRequested()) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (nTicket == 0 || nTicket != m_nTicket) return false;
    fn();
    return true;
  }

  // Runs fn() under the lock when nTicket is current, then retires the
  // ticket: the last effect of a scan that ends by itself.
  template <class Fn>
  bool ApplyAndFinish(uint32_t nTicket, Fn&& fn) {
    if (StopRequested()) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (nTicket == 0 || nTicket != m_nTicket) return false;
    fn();
    RetireLocked();
    return true;
  }

 private:
  void RetireLocked();

  mutable std::mutex m_mutex;
  std::condition_variable m_cvWake;
  uint32_t m_nTicket = 0;      // the running scan's ticket, 0 when none
  uint32_t m_nLastTicket = 0;  // last ticket handed out (never 0 again)
  std::atomic<BOOL>& m_bPaused;
  // RequestStop calls on their way to the lock; each leaves it under the lock
  // once it has retired the ticket, so a scan begun after it never sees it.
  std::atomic<int> m_nStopsWaiting{0};
};
