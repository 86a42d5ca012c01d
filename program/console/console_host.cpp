/*
 * Turns the scan's callbacks into output lines. An event arrives as an unclosed JSON object and a
 * readable line; WriteEvent closes the object and sends each form where it belongs. A detection
 * only queues its file for removal, and UpdateCounters, called once the item is done, works
 * through that queue unless removals are held. The progress line on standard error is wiped before
 * any other line is written and comes back at a later refresh.
 */
#include "program/console/console_host.h"

#include <cstdio>
#include <string>

#include "common/json_text.h"
#include "platform/console_out.h"
#include "platform/recycle.h"
#include "program/record/record_format.h"
#include "program/scan/worm_name.h"

namespace {

constexpr auto PROGRESS_INTERVAL = std::chrono::milliseconds(250);
constexpr size_t PROGRESS_WIDTH = 79;  // columns, so the line never wraps

String16 Number16(int64_t n) { return Utf8ToString16(std::to_string(n)); }

}  // namespace

CConsoleHost::CConsoleHost(ScanState& state, bool bJson, bool bProgress, bool bRemove)
    : m_state(state), m_bJson(bJson), m_bProgress(bProgress), m_bRemove(bRemove) {}

void CConsoleHost::SetStatusText(const Char16* /*pszText*/) {}

// While removals are held the queue grows from item to item, until RemovePending is called or a
// refresh finds the hold lifted.
void CConsoleHost::UpdateCounters() {
  if (!m_bHoldRemovals) RemovePending();
  RefreshProgress(false);
}

void CConsoleHost::SetCurrentItemText(const Char16* pszText) {
  if (!m_bProgress) return;
  m_strCurrent = pszText;
  RefreshProgress(false);
}

// json must come without its closing brace, which is added here for both destinations. The report
// gets the JSON line even when standard output gets strText.
void CConsoleHost::WriteEvent(const std::string& json, const String16& strText) {
  ClearProgress();
  if (m_pReport != nullptr) m_pReport->WriteLine(json + "}\n");
  if (m_bJson) {
    WriteConsoleBytes(CONSOLE_STDOUT, json + "}\n");
  } else {
    WriteConsoleText(CONSOLE_STDOUT, strText + u"\n");
  }
  if (m_bProgress) FlushConsole(CONSOLE_STDOUT);  // keep it ahead of the next progress line
}

// Returns the row's index, counted from 0, so m_nRows is afterwards the number of detections
// shown.
int CConsoleHost::AddDetectionRow(const Char16* /*pszName*/, const Char16* pszPath) {
  String16 strPath = pszPath;
  // RecordMember is handed values already in JSON form: strings pass through JsonString first,
  // numbers go in bare.
  WriteEvent(RecordEventStart(RECORD_EVENT_DETECTION) + RecordMember(RECORD_FIELD_PATH, JsonString(strPath)) +
                 RecordMember(RECORD_FIELD_NAME, JsonString(WORM_NAME)),
             String16(WORM_NAME) + u": " + strPath);
  // Takes one noted process per detection, by exact path. If processes 7 and 9 ran the same image,
  // its first row reports 7 and its second row 9.
  for (size_t i = 0; i < m_ended.size(); ++i) {
    if (m_ended[i].strImagePath != strPath) continue;
    WriteEvent(RecordEventStart(RECORD_EVENT_PROCESS_ENDED) + RecordMember(RECORD_FIELD_PATH, JsonString(strPath)) +
                   RecordMember(RECORD_FIELD_PID, std::to_string(m_ended[i].dwProcessId)),
               u"ended process " + Number16(m_ended[i].dwProcessId) + u": " + strPath);
    m_ended.erase(m_ended.begin() + static_cast<std::ptrdiff_t>(i));
    break;
  }
  if (m_bRemove) m_toRemove.push_back(strPath);
  return m_nRows++;
}

void CConsoleHost::NoteNotRead(const Char16* pszPath) {
  ClearProgress();
  WriteConsoleText(CONSOLE_STDERR,
                   u"torvane-scan: " + String16(pszPath) + u": not read: the link leads nowhere\n");
  FlushConsole(CONSOLE_STDERR);
}

void CConsoleHost::NoteSkippedLink(const Char16* pszPath) {
  ++m_nSkippedLinks;
  // The readable output keeps to findings; its summary counts these.
  if (m_bJson) {
    WriteEvent(RecordEventStart(RECORD_EVENT_LINK_SKIPPED) + RecordMember(RECORD_FIELD_PATH, JsonString(pszPath)),
               String16());
  }
}

// Must be called before the detection's AddDetectionRow, which looks only at the processes noted
// so far.
void CConsoleHost::NoteProcessEnded(uint32_t dwProcessId, const String16& strImagePath) {
  m_ended.push_back(EndedProcess{dwProcessId, strImagePath});
}

// Each queued path is tried once: a failure is counted and shown, but the path is not queued
// again. Only a file really removed gets a log line.
void CConsoleHost::RemovePending() {
  for (const String16& strPath : m_toRemove) {
    String16 strReason;
    int nResult = RecyclePath(strPath, &strReason);
    if (nResult == RECYCLE_REMOVED) {
      ++m_nRemoved;
      m_state.hLog.WriteLine(FormatRemovalText(strPath).c_str());
      WriteEvent(RecordEventStart(RECORD_EVENT_REMOVED) + RecordMember(RECORD_FIELD_PATH, JsonString(strPath)),
                 u"removed: " + strPath);
    } else if (nResult == RECYCLE_FAILED) {
      ++m_nNotRemoved;
      WriteEvent(RecordEventStart(RECORD_EVENT_REMOVE_FAILED) + RecordMember(RECORD_FIELD_PATH, JsonString(strPath)) +
                     RecordMember(RECORD_FIELD_REASON, JsonString(strReason)),
                 u"not removed: " + strPath + u" (" + strReason + u")");
    }
    // Gone before its turn (the same image found twice): nothing removed.
  }
  m_toRemove.clear();
}

void CConsoleHost::RestoreScanButtons() {}
void CConsoleHost::ShowSummaryBox(const Char16* /*pszText*/, const Char16* /*pszCaption*/) {}

// Runs the work at once on the calling thread, so it is finished when this returns.
void CConsoleHost::CallOnDialogThread(void (*pfnWork)(void*), void* pContext) { pfnWork(pContext); }

void CConsoleHost::WriteSummary(double dSeconds, bool bInterrupted, const std::string& strRecordFields) {
  ClearProgress();
  int32_t nScanned = m_state.nFilesScanned.load();
  char szSeconds[32];
  std::snprintf(szSeconds, sizeof szSeconds, "%.3f", dSeconds);
  // Adding 0.5 before the cut rounds to the nearest whole: 10 files in 4 s are 2.5, shown as 3. A
  // time of zero gives a rate of 0 instead of a division by zero.
  long long nRate = dSeconds > 0 ? static_cast<long long>(nScanned / dSeconds + 0.5) : 0;
  std::string line = RecordEventStart(RECORD_EVENT_SUMMARY) +
                     RecordMember(RECORD_FIELD_SCANNED, std::to_string(nScanned)) +
                     RecordMember(RECORD_FIELD_FOUND, std::to_string(m_nRows));
  if (m_bRemove) line += RecordMember(RECORD_FIELD_REMOVED, std::to_string(m_nRemoved));
  if (m_nSkippedLinks > 0) line += RecordMember(RECORD_FIELD_LINKS_SKIPPED, std::to_string(m_nSkippedLinks));
  if (bInterrupted) line += RecordMember(RECORD_FIELD_INTERRUPTED, "true");
  // strRecordFields goes in unchanged just before the closing brace, so it must already be written
  // as members of the record.
  line += RecordMember(RECORD_FIELD_SECONDS, szSeconds) + strRecordFields + "}\n";
  if (m_pReport != nullptr) m_pReport->WriteLine(line);
  if (m_bJson) {
    WriteConsoleBytes(CONSOLE_STDOUT, line);
  } else {
    String16 strLine = u"scanned " + Number16(nScanned) + u" files, found " + Number16(m_nRows);
    if (m_bRemove) strLine += u", removed " + Number16(m_nRemoved);
    if (m_nSkippedLinks > 0) strLine += u", skipped " + Number16(m_nSkippedLinks) + u" links to folders already scanned";
    strLine += u" in " + Utf8ToString16(szSeconds) + u" s (" + Number16(nRate) + u" files/s)";
    if (bInterrupted) strLine += u", interrupted";
    WriteConsoleText(CONSOLE_STDOUT, strLine + u"\n");
  }
  FlushConsole(CONSOLE_STDOUT);
}

void CConsoleHost::RefreshProgress(bool bForce) {
  if (!m_bProgress) return;
  auto now = std::chrono::steady_clock::now();
  // After ClearProgress the line is not shown, so the next refresh draws it without waiting for
  // the interval.
  if (!bForce && m_bProgressShown && now - m_lastRefresh < PROGRESS_INTERVAL) return;
  m_lastRefresh = now;
  String16 line = u"scanned " + Number16(m_state.nFilesScanned.load()) + u", found " +
                  Number16(m_state.nVirusFound.load()) + u": ";
  // The path's tail is the part that tells where the walk is.
  size_t nRoom = line.size() < PROGRESS_WIDTH ? PROGRESS_WIDTH - line.size() : 0;
  // With a prefix of 30 units, 49 are left, so a longer path becomes three dots and its last 46
  // units. With room for 3 or fewer, only the dots are added.
  if (m_strCurrent.size() > nRoom) {
    line += u"...";
    line += m_strCurrent.substr(m_strCurrent.size() - (nRoom > 3 ? nRoom - 3 : 0));
  } else {
    line += m_strCurrent;
  }
  // The carriage return only moves the cursor back, so the spaces are needed to cover what a
  // longer line left behind.
  if (line.size() < PROGRESS_WIDTH) line.append(PROGRESS_WIDTH - line.size(), u' ');
  WriteConsoleText(CONSOLE_STDERR, u"\r" + line);
  FlushConsole(CONSOLE_STDERR);
  m_bProgressShown = true;
}

// Blanks the full width and returns to the first column, so the next output starts on an empty
// line. It writes nothing when no progress line is shown, so callers need not check.
void CConsoleHost::ClearProgress() {
  if (!m_bProgressShown) return;
  WriteConsoleText(CONSOLE_STDERR, u"\r" + String16(PROGRESS_WIDTH, u' ') + u"\r");
  FlushConsole(CONSOLE_STDERR);
  m_bProgressShown = false;
}
