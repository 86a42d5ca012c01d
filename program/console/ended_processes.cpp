/*
 * Forwards reads and kills to the wrapped source, keeping each image path so that an ended process
 * can be reported with it.
 */
#include "program/console/ended_processes.h"

bool CEndedProcesses::ReadImagePath(uint32_t dwProcessId, String16& strPath) {
  if (!m_source.ReadImagePath(dwProcessId, strPath)) return false;
  m_images[dwProcessId] = strPath;
  return true;
}

BOOL CEndedProcesses::KillProcess(uint32_t dwProcessId) {
  BOOL bKilled = m_source.KillProcess(dwProcessId);
  if (bKilled) m_host.NoteProcessEnded(dwProcessId, m_images[dwProcessId]);
  return bKilled;
}
