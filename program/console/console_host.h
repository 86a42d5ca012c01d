// The console scanner's stand-in for the dialog: detections go to standard
// output (a readable line, or one JSON object per line), and, when standard
// error is a terminal, a progress line there is refreshed a few times a
// second. Everything runs on the one thread of the scanner.
#pragma once

#include <chrono>
#include <cstdint>

#include "program/scan/scan_host.h"
#include "program/scan/scan_state.h"

class CConsoleHost : public CScanHost {
 public:
  CConsoleHost(const ScanState& state, bool bJson, bool bProgress);
  virtual ~CConsoleHost() = default;

  void SetStatusText(const Char16* pszText) override;
  void UpdateCounters() override;
  void SetCurrentItemText(const Char16* pszText) override;
  int AddDetectionRow(const Char16* pszName, const Char16* pszPath) override;
  void RestoreScanButtons() override;
  void ShowSummaryBox(const Char16* pszText, const Char16* pszCaption) override;
  void CallOnDialogThread(void (*pfnWork)(void*), void* pContext) override;

  // The last line: totals, then the progress line is cleared.
  void WriteSummary();

 private:
  void RefreshProgress(bool bForce);
  void ClearProgress();

  const ScanState& m_state;
  bool m_bJson;
  bool m_bProgress;
  int m_nRows = 0;
  String16 m_strCurrent;
  bool m_bProgressShown = false;
  std::chrono::steady_clock::time_point m_lastRefresh;
};
