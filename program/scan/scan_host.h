// What the scan needs from the dialog it reports to.
//
// The dialog implements this class. The scan thread reaches the dialog only
// through it: the four reporting calls, the few button changes at a scan's
// end, the summary box, and the three members that say what to walk.
//
// Threads. The dialog's windows and its three path members belong to the
// dialog's thread. The scan thread never touches them directly: it hands a
// piece of work to CallOnDialogThread, which runs it on the dialog's thread
// and returns when it has run (the dialog posts it a message and waits).
// Every member function below except CallOnDialogThread is therefore called
// by the scan on the dialog's thread, and may be called there by the
// dialog's own handlers as well. None of them may wait for the scan thread.
//
// Stop. A piece of work handed over by a scan checks, on the dialog's
// thread and under the scan's lock, that its scan has not been stopped
// (scan_control.h). A work item that arrives after the stop does nothing.
// So the dialog needs no check of its own: once StopScanThread has
// returned, nothing of the stopped scan reaches these calls.
//
// Hosts without a second thread (the console scanner, tests) run the work
// in CallOnDialogThread at once, on the calling thread.
#pragma once

#include <cstdint>

#include "platform/bool32.h"
#include "platform/text16.h"

// Room of the dialog's path buffer, in UTF-16 characters with the NUL.
constexpr int SCAN_PATH_CHARS = 1300;

class CScanHost {
 public:
  // What the next scan walks (written by drop and browse on the dialog's
  // thread; read and cleared by the scan thread on the dialog's thread).
  BOOL m_bDropPath = FALSE;
  BOOL m_bBrowsePath = FALSE;
  Char16 m_szScanPath[SCAN_PATH_CHARS] = {};

  // The four reporting calls. Texts are copied during the call.
  // The status line shows the text.
  virtual void SetStatusText(const Char16* pszText) = 0;
  // The counters line shows FormatCountersText() of ScanState.
  virtual void UpdateCounters() = 0;
  // The current-item line shows the text.
  virtual void SetCurrentItemText(const Char16* pszText) = 0;
  // Appends a row (display name, WORM_NAME, full path) to the
  // results list; answers the new row's index.
  virtual int AddDetectionRow(const Char16* pszName, const Char16* pszPath) = 0;

  // A folder reached again in this scan (by a link or junction back into
  // the tree, or a second way to one folder) and not entered once more.
  // The dialog says nothing of it.
  virtual void NoteSkippedLink(const Char16* pszPath) { (void)pszPath; }
  // An entry with nothing to read, a link whose target is missing: not
  // counted as a file. The dialog says nothing of it.
  virtual void NoteNotRead(const Char16* pszPath) { (void)pszPath; }

  // End of a scan that finished by itself: the start/stop button offers
  // start again and the pause button is disabled, its caption left as it
  // is (the dialog owns both buttons and their captions); then the summary
  // box (owned by the dialog, one OK button, no icon; returns when closed).
  virtual void RestoreScanButtons() = 0;
  virtual void ShowSummaryBox(const Char16* pszText, const Char16* pszCaption) = 0;

  // Runs pfnWork(pContext) on the dialog's thread and returns when it has
  // run. Called from the scan thread; from the dialog's thread itself it is
  // a plain call. When the dialog is gone the work may be dropped.
  virtual void CallOnDialogThread(void (*pfnWork)(void* pContext), void* pContext) = 0;

 protected:
  CScanHost() = default;
  ~CScanHost() = default;
  CScanHost(const CScanHost&) = delete;
  CScanHost& operator=(const CScanHost&) = delete;
};
