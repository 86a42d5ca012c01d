#include "program/scan/scan_control.h"

#include "program/scan/scan_host.h"

uint32_t CScanControl::BeginScan() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (++m_nLastTicket == 0) ++m_nLastTicket;  // 0 means "no scan"
  m_nTicket = m_nLastTicket;
  m_bPaused = FALSE;
  // A request to show that an ended dialog never saw must not silence
  // the new scan: it asks afresh.
  m_bShowItem = m_bShowCounters = m_bShowAsked = false;
  m_cvWake.notify_all();  // a thread of a retired scan may be held in a pause
  return m_nTicket;
}

void CScanControl::RequestStop() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bPaused = FALSE;
  RetireLocked();
}

void CScanControl::RetireLocked() {
  // A scan that ends by itself leaves the pause flag as it is. Nothing it
  // published is shown any more.
  m_nTicket = 0;
  m_bShowItem = m_bShowCounters = false;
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
  std::lock_guard<std::mutex> lock(m_mutex);
  return nTicket != 0 && nTicket == m_nTicket;
}

bool CScanControl::WaitAtBoundary(uint32_t nTicket) { return PassBoundary(nTicket, true) == BOUNDARY_GO; }

CScanControl::BoundaryAnswer CScanControl::PassBoundary(uint32_t nTicket, bool bMayHold) {
  std::unique_lock<std::mutex> lock(m_mutex);
  auto bFree = [&] { return nTicket != m_nTicket || m_bPaused.load() == FALSE; };
  if (!bMayHold && !bFree()) return BOUNDARY_HOLD;
  m_cvWake.wait(lock, bFree);
  return nTicket != 0 && nTicket == m_nTicket ? BOUNDARY_GO : BOUNDARY_STOP;
}

CScanControl::PublishAnswer CScanControl::Publish(uint32_t nTicket, CScanHost& host, const String16& strItem,
                                                  bool bCounters) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (nTicket == 0 || nTicket != m_nTicket) return PUBLISH_STOPPED;
  m_pShowHost = &host;
  m_strShowItem = strItem;
  m_bShowItem = true;
  m_bShowCounters = m_bShowCounters || bCounters;
  if (m_bShowAsked) return PUBLISH_KEPT;
  m_bShowAsked = true;
  return PUBLISH_POST;
}

void CScanControl::ShowPublished() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bShowAsked = false;
  ShowPublishedLocked();
}

void CScanControl::ShowPublishedLocked() {
  if (m_bShowCounters) m_pShowHost->UpdateCounters();
  if (m_bShowItem) m_pShowHost->SetCurrentItemText(m_strShowItem.c_str());
  m_bShowItem = m_bShowCounters = false;
}
