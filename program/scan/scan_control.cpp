#include "program/scan/scan_control.h"

uint32_t CScanControl::BeginScan() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (++m_nLastTicket == 0) ++m_nLastTicket;  // 0 means "no scan"
  m_nTicket = m_nLastTicket;
  m_bPaused = false;
  m_cvWake.notify_all();  // a thread of a retired scan may be held in a pause
  return m_nTicket;
}

void CScanControl::RequestStop() {
  std::lock_guard<std::mutex> lock(m_mutex);
  RetireLocked();
}

void CScanControl::RetireLocked() {
  m_nTicket = 0;
  m_bPaused = false;
  m_cvWake.notify_all();
}

void CScanControl::RequestPause() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bPaused = true;
}

void CScanControl::RequestResume() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bPaused = false;
  m_cvWake.notify_all();
}

bool CScanControl::IsCurrent(uint32_t nTicket) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return nTicket != 0 && nTicket == m_nTicket;
}

bool CScanControl::WaitAtBoundary(uint32_t nTicket) {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_cvWake.wait(lock, [&] { return nTicket != m_nTicket || !m_bPaused; });
  return nTicket != 0 && nTicket == m_nTicket;
}
