#include "program/scan/scan_control.h"

uint32_t CScanControl::BeginScan() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (++m_nLastTicket == 0) ++m_nLastTicket;  // 0 means "no scan"
  m_nTicket = m_nLastTicket;
  m_bPaused = FALSE;
  m_cvWake.notify_all();  // a thread of a retired scan may be held in a pause
  return m_nTicket;
}

void CScanControl::RequestStop() {
  m_nStopsWaiting.fetch_add(1);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bPaused = FALSE;
  RetireLocked();
  m_nStopsWaiting.fetch_sub(1);
}

void CScanControl::RetireLocked() {
  // A scan that ends by itself leaves the pause flag as it is.
  m_nTicket = 0;
  m_cvWake.notify_all();
}

void CScanControl::RequestPause() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bPaused = TRUE;
}

void CScanControl::RequestResume() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bPaused = FALSE;
  m_cvWake.notify_all();
}

bool CScanControl::IsCurrent(uint32_t nTicket) const {
  if (StopRequested()) return false;  // as the effects answer meanwhile
  std::lock_guard<std::mutex> lock(m_mutex);
  return nTicket != 0 && nTicket == m_nTicket;
}

bool CScanControl::WaitAtBoundary(uint32_t nTicket) { return PassBoundary(nTicket, true) == BOUNDARY_GO; }

CScanControl::BoundaryAnswer CScanControl::PassBoundary(uint32_t nTicket, bool bMayHold) {
  if (StopRequested()) return BOUNDARY_STOP;
  std::unique_lock<std::mutex> lock(m_mutex);
  auto bFree = [&] { return nTicket != m_nTicket || m_bPaused.load() == FALSE; };
  if (!bMayHold && !bFree()) return BOUNDARY_HOLD;
  m_cvWake.wait(lock, bFree);
  return nTicket != 0 && nTicket == m_nTicket ? BOUNDARY_GO : BOUNDARY_STOP;
}
