/*
 * Turns calls from the scan into UTF-8 lines, appended under the mutex so that another thread can
 * copy the list through Calls() meanwhile. CallOnDialogThread adds no line of its own; only what
 * the work itself reports shows up.
 */
#include "program/scan/recording_host.h"

#include <utility>

namespace {

std::string Utf8(const Char16* psz) { return String16ToUtf8(psz == nullptr ? u"" : psz); }

}  // namespace

std::vector<std::string> CRecordingHost::Calls() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_calls;
}

void CRecordingHost::Record(std::string strLine) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_calls.push_back(std::move(strLine));
}

void CRecordingHost::SetStatusText(const Char16* pszText) { Record("status " + Utf8(pszText)); }

void CRecordingHost::UpdateCounters() {
  // The text is built from m_state at this moment, so the line keeps the counters as they stood at
  // the call.
  Record("counters " + String16ToUtf8(FormatCountersText(m_state)));
}

void CRecordingHost::SetCurrentItemText(const Char16* pszText) { Record("item " + Utf8(pszText)); }

int CRecordingHost::AddDetectionRow(const Char16* pszName, const Char16* pszPath) {
  // Record takes and releases the mutex itself; it is not recursive, so calling Record with the
  // lock below held would deadlock.
  Record("row " + Utf8(pszName) + " | " + Utf8(pszPath));
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nRows++;
}

void CRecordingHost::RestoreScanButtons() { Record("buttons restored"); }

void CRecordingHost::ShowSummaryBox(const Char16* pszText, const Char16* pszCaption) {
  Record("summary " + Utf8(pszText) + " | " + Utf8(pszCaption));
}

void CRecordingHost::CallOnDialogThread(void (*pfnWork)(void*), void* pContext) {
  pfnWork(pContext);
}

void CRecordingHost::NoteSkippedLink(const Char16* pszPath) { Record("skipped link " + Utf8(pszPath)); }
void CRecordingHost::NoteNotRead(const Char16* pszPath) { Record("not read " + Utf8(pszPath)); }
