/*
 * Carries the scan thread through pauses, item display and folder entry, with the ticket deciding
 * whether it goes on.
 */
#include "program/scan/scan_session.h"

CScanSession::CScanSession(ScanState& state, CScanHost& host, uint32_t nTicket,
                           CheckFileFn pfnCheckFile)
    : m_state(state), m_host(host), m_nTicket(nTicket), m_pfnCheckFile(pfnCheckFile) {}

bool CScanSession::AtBoundary() {
  for (;;) {
    // Holding is allowed only when nothing is owed. Once ShowOwedCounters has cleared the flag,
    // the next turn passes true and waits here.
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

bool CScanSession::EnterFolder(const String16& strFolder) {
  FolderIdentity identity;
  if (!GetFolderIdentity(strFolder.c_str(), &identity)) return true;
  // insert answers false in second for an identity already in the set.
  return m_enteredFolders.insert(identity).second;
}
