/*
 * A failed write closes the file and latches m_bFailed, which drops later lines until the next
 * Open.
 */
#include "program/console/report_file.h"

bool CReportFile::Open(const String16& strPath, String16* pstrReason) {
  m_bFailed = false;
  return m_file.Create(strPath.c_str(), pstrReason);
}

void CReportFile::WriteLine(std::string_view line) {
  if (m_bFailed || !m_file.IsOpen()) return;
  if (!m_file.Write(line.data(), line.size())) {
    m_bFailed = true;
    m_file.Close();
  }
}
