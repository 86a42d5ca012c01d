#include "program/console/console_host.h"

#include <string>

#include "platform/console_out.h"
#include "program/console/json_text.h"
#include "program/scan/worm_name.h"

namespace {

constexpr auto PROGRESS_INTERVAL = std::chrono::milliseconds(250);
constexpr size_t PROGRESS_WIDTH = 79;  // columns, so the line never wraps

String16 Number16(int64_t n) {
  String16 str;
  for (char c : std::to_string(n)) str += static_cast<Char16>(c);
  return str;
}

}  // namespace

CConsoleHost::CConsoleHost(const ScanState& state, bool bJson, bool bProgress)
    : m_state(state), m_bJson(bJson), m_bProgress(bProgress) {}

void CConsoleHost::SetStatusText(const Char16* /*pszText*/) {}

void CConsoleHost::UpdateCounters() { RefreshProgress(false); }

void CConsoleHost::SetCurrentItemText(const Char16* pszText) {
  if (!m_bProgress) return;
  m_strCurrent = pszText;
  RefreshProgress(false);
}

int CConsoleHost::AddDetectionRow(const Char16* /*pszName*/, const Char16* pszPath) {
  ClearProgress();
  if (m_bJson) {
    std::string line = "{\"event\":\"detection\",\"path\":" + JsonString(pszPath) +
                       ",\"name\":" + JsonString(WORM_NAME) + "}\n";
    WriteConsoleBytes(CONSOLE_STDOUT, line);
  } else {
    WriteConsoleText(CONSOLE_STDOUT, String16(WORM_NAME) + u": " + String16(pszPath) + u"\n");
  }
  if (m_bProgress) FlushConsole(CONSOLE_STDOUT);  // keep it ahead of the next progress line
  return m_nRows++;
}

void CConsoleHost::RestoreScanButtons() {}
void CConsoleHost::ShowSummaryBox(const Char16* /*pszText*/, const Char16* /*pszCaption*/) {}

void CConsoleHost::CallOnDialogThread(void (*pfnWork)(void*), void* pContext) { pfnWork(pContext); }

void CConsoleHost::WriteSummary() {
  ClearProgress();
  int32_t nScanned = m_state.nFilesScanned.load();
  int32_t nFound = m_state.nVirusFound.load();
  if (m_bJson) {
    WriteConsoleBytes(CONSOLE_STDOUT, "{\"event\":\"summary\",\"scanned\":" + std::to_string(nScanned) +
                                          ",\"found\":" + std::to_string(nFound) + "}\n");
  } else {
    WriteConsoleText(CONSOLE_STDOUT, u"scanned " + Number16(nScanned) + u" files, found " +
                                         Number16(nFound) + u"\n");
  }
  FlushConsole(CONSOLE_STDOUT);
}

void CConsoleHost::RefreshProgress(bool bForce) {
  if (!m_bProgress) return;
  auto now = std::chrono::steady_clock::now();
  if (!bForce && m_bProgressShown && now - m_lastRefresh < PROGRESS_INTERVAL) return;
  m_lastRefresh = now;
  String16 line = u"scanned " + Number16(m_state.nFilesScanned.load()) + u", found " +
                  Number16(m_state.nVirusFound.load()) + u": ";
  // The path's tail is the part that tells where the walk is.
  size_t nRoom = line.size() < PROGRESS_WIDTH ? PROGRESS_WIDTH - line.size() : 0;
  if (m_strCurrent.size() > nRoom) {
    line += u"...";
    line += m_strCurrent.substr(m_strCurrent.size() - (nRoom > 3 ? nRoom - 3 : 0));
  } else {
    line += m_strCurrent;
  }
  if (line.size() < PROGRESS_WIDTH) line.append(PROGRESS_WIDTH - line.size(), u' ');
  WriteConsoleText(CONSOLE_STDERR, u"\r" + line);
  FlushConsole(CONSOLE_STDERR);
  m_bProgressShown = true;
}

void CConsoleHost::ClearProgress() {
  if (!m_bProgressShown) return;
  WriteConsoleText(CONSOLE_STDERR, u"\r" + String16(PROGRESS_WIDTH, u' ') + u"\r");
  FlushConsole(CONSOLE_STDERR);
  m_bProgressShown = false;
}
