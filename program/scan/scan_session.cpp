#include "program/scan/scan_session.h"

CScanSession::CScanSession(ScanState& state, CScanHost& host, uint32_t nTicket,
                           CheckFileFn pfnCheckFile)
    : m_state(state), m_host(host), m_nTicket(nTicket), m_pfnCheckFile(pfnCheckFile) {}

bool CScanSession::AtBoundary() {
  for (;;) {
    switch (m_state.control.PassBoundary(m_nTicket, !m_bCountersOwed)) {
      case CScanControl::BOUNDARY_GO:
        return true;
      case CScanControl::BOUNDARY_STOP:
        return false;
      case CScanControl::BOUNDARY_HOLD:
        // Paused with a refresh owed: show it, then hold.
        if (!ShowOwedCounters()) return false;
        break;
    }
  }
}

bool CScanSession::ShowItem(const String16& strItem) {
  return ApplyOnDialog([&] { m_host.SetCurrentItemText(strItem.c_str()); });
}

int CScanSession::CheckAndCount(const Char16* pszPath) {
  // The check itself runs outside the lock: it may take long, and a stop
  // must not wait for it. Only its count is an effect.
  return CountAnswer(CheckFile(pszPath));
}

int CScanSession::CountAnswer(int nCheckAnswer) {
  if (nCheckAnswer != 1) return 0;
  bool bCounted = Apply([&] { m_state.nVirusFound.fetch_add(1); });
  return bCounted ? 1 : 0;
}
