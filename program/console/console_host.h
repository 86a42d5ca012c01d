// The console scanner's stand-in for the dialog: detections go to standard
// output (a readable line, or one JSON object per line), and, when standard
// error is a terminal, a progress line there is refreshed a few times a
// second. Everything runs on the scanner's main thread.
//
// With removal on, each detection is moved into the recycle bin once its
// item is fully reported: the walk and the sweep refresh the counters after
// every item, before anything of the next item reaches the host, and that
// refresh carries out the removals waiting. So an item's lines (detection,
// ended process, log line) come before its removal's, and the removal
// before anything of the next item.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "program/console/report_file.h"
#include "program/scan/scan_host.h"
#include "program/scan/scan_state.h"

class CConsoleHost : public CScanHost {
 public:
  CConsoleHost(ScanState& state, bool bJson, bool bProgress, bool bRemove);
  virtual ~CConsoleHost() = default;

  void SetStatusText(const Char16* pszText) override;
  void UpdateCounters() override;
  void SetCurrentItemText(const Char16* pszText) override;
  int AddDetectionRow(const Char16* pszName, const Char16* pszPath) override;
  void RestoreScanButtons() override;
  void ShowSummaryBox(const Char16* pszText, const Char16* pszCaption) override;
  void CallOnDialogThread(void (*pfnWork)(void*), void* pContext) override;
  // With --json an event of its own; counted for the summary either way.
  void NoteSkippedLink(const Char16* pszPath) override;
  // A line on standard error, as for a PATH that cannot be opened.
  void NoteNotRead(const Char16* pszPath) override;

  // The sweep ended process dwProcessId, whose image is strImagePath: its
  // line follows the process's detection line.
  void NoteProcessEnded(uint32_t dwProcessId, const String16& strImagePath);

  // Carries out the removals still waiting (after a stop, those of the
  // detections already shown).
  void RemovePending();
  // While held, removals wait for RemovePending: the sweep holds them, so
  // that every running instance of an image is ended (each is known by its
  // image file) before the file goes.
  void HoldRemovals(bool bHold) { m_bHoldRemovals = bHold; }

  // Every JSON line, with or without --json on standard output, also to
  // pReport (--report).
  void CopyJsonLinesTo(CReportFile* pReport) { m_pReport = pReport; }

  // The last line: totals, time and rate; then the progress line is cleared.
  // strRecordFields (program/record/run_record.h) end the JSON summary.
  void WriteSummary(double dSeconds, bool bInterrupted, const std::string& strRecordFields);

  int Detections() const { return m_nRows; }
  int Removed() const { return m_nRemoved; }
  int NotRemoved() const { return m_nNotRemoved; }
  int SkippedLinks() const { return m_nSkippedLinks; }

 private:
  struct EndedProcess {
    uint32_t dwProcessId;
    String16 strImagePath;
  };

  void WriteEvent(const std::string& json, const String16& strText);
  void RefreshProgress(bool bForce);
  void ClearProgress();

  ScanState& m_state;
  bool m_bJson;
  bool m_bProgress;
  bool m_bRemove;
  bool m_bHoldRemovals = false;
  CReportFile* m_pReport = nullptr;
  int m_nRows = 0;
  int m_nRemoved = 0;
  int m_nNotRemoved = 0;
  int m_nSkippedLinks = 0;
  std::vector<EndedProcess> m_ended;   // noted, waiting for their detection line
  std::vector<String16> m_toRemove;    // shown, waiting for the item's end
  String16 m_strCurrent;
  bool m_bProgressShown = false;
  std::chrono::steady_clock::time_point m_lastRefresh;
};
