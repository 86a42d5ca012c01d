#include "program/scan/scan_session.h"

CScanSession::CScanSession(ScanState& state, CScanHost& host, uint32_t nTicket,
                           CheckFileFn pfnCheckFile)
    : m_state(state), m_host(host), m_nTicket(nTicket), m_pfnCheckFile(pfnCheckFile) {}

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
