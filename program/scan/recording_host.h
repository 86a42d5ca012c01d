// A dialog stand-in that records every call it receives as one line of
// text, for tests of the scan and of whatever drives it. Work handed to
// CallOnDialogThread runs at once on the calling thread.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "program/scan/scan_host.h"
#include "program/scan/scan_state.h"

class CRecordingHost : public CScanHost {
 public:
  explicit CRecordingHost(const ScanState& state) : m_state(state) {}
  virtual ~CRecordingHost() = default;

  // Lines such as "status 扫描完成", "counters 扫描1个文件.发现0个病毒.删除0个病毒",
  // "item /tmp/x", "row a.exe | /tmp/a.exe", "buttons restored",
  // "summary <text> | <caption>", "skipped link /tmp/x/up", "not read /tmp/x/gone";
  // UTF-8.
  std::vector<std::string> Calls() const;

  void SetStatusText(const Char16* pszText) override;
  void UpdateCounters() override;
  void SetCurrentItemText(const Char16* pszText) override;
  int AddDetectionRow(const Char16* pszName, const Char16* pszPath) override;
  void RestoreScanButtons() override;
  void ShowSummaryBox(const Char16* pszText, const Char16* pszCaption) override;
  void CallOnDialogThread(void (*pfnWork)(void*), void* pContext) override;
  void NoteSkippedLink(const Char16* pszPath) override;
  void NoteNotRead(const Char16* pszPath) override;

 protected:
  void Record(std::string strLine);

 private:
  const ScanState& m_state;
  mutable std::mutex m_mutex;
  std::vector<std::string> m_calls;
  int m_nRows = 0;
};
