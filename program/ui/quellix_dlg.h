// The main dialog: what to scan, the scan buttons, the three text lines and
// the results list. It is also the host the scan thread reports to: the
// reporting calls run on the dialog's thread, reached from the scan thread
// through a posted message that the caller waits for (CallOnDialogThread).
#pragma once

#include "platform/win32_api.h"

#include <shellapi.h>

#include <mutex>

#include "program/res/resource.h"
#include "program/scan/scan_host.h"
#include "program/ui/cdialog.h"
#include "program/ui/cstring.h"
#include "program/ui/cwnd.h"

// Posted by CallOnDialogThread: lParam is the work to run; wParam is
// SCAN_CALL_POSTED when the caller waits for the work to be marked done, 0
// when nothing is to be marked (a sent message).
constexpr UINT WM_SCAN_CALL = WM_APP + 1;
constexpr WPARAM SCAN_CALL_POSTED = 1;

class CQuellixDlg : public CDialog, public CScanHost {
 public:
  explicit CQuellixDlg(CWnd* pParent = nullptr);
  ~CQuellixDlg() override;

  enum { IDD = IDD_QUELLIX_DIALOG };

  // CScanHost: carried out on the dialog's controls.
  void SetStatusText(const Char16* pszText) override;
  void UpdateCounters() override;
  void SetCurrentItemText(const Char16* pszText) override;
  int AddDetectionRow(const Char16* pszName, const Char16* pszPath) override;
  void RestoreScanButtons() override;
  void ShowSummaryBox(const Char16* pszText, const Char16* pszCaption) override;
  void CallOnDialogThread(void (*pfnWork)(void* pContext), void* pContext) override;

  HICON m_hIcon;
  CListCtrl m_listResult;
  CButton m_btnStart;
  // The three text lines, written per scanned entry: bound once rather
  // than looked up by identifier (a server request under Wine).
  CStatic m_staticStatus;
  CStatic m_staticItem;
  CStatic m_staticCounters;
  CString m_strPath;
  char m_szDrives[32];

 protected:
  DECLARE_MESSAGE_MAP()
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

  void InitControls();
  void OnPaint();
  HCURSOR OnQueryDragIcon();

  // Scan controls.
  void OnBnClickedStart();
  void OnBnClickedPause();
  void OnClose();
  void OnDropFiles(HDROP hDropInfo);
  void OnBnClickedBrowse();
  void StartScan();
  void StopScan();
  // Stops the scan thread: the request, then at most 100 ms of waiting that
  // handles the thread's calls into the dialog; releases the handle.
  void EndScanThread();
  // Handles what other threads sent to this one and the calls into the
  // dialog waiting in its queue; no input and no other posted message, so
  // no handler runs inside the one that calls this.
  void HandleScanCalls();

  // Results list.
  void OnBnClickedDelete();
  void OnBnClickedSelectAll();
  // During a long removal: paints and answers (the list at its own pace),
  // then holds the list again.
  void ShowRemovalProgress();
  // Under Wine the list view paints itself inside every change, some 10 ms
  // a row. So rows arrive with its painting held, and it is shown as it
  // stands at a pace (OnTimer), when a scan ends or stops, and between the
  // steps of a removal.
  void HoldListPainting();
  void ShowHeldList();
  void OnTimer(UINT_PTR nIDEvent);

  LRESULT OnScanCall(WPARAM wParam, LPARAM lParam);

 private:
  DWORD m_dwDialogThreadId = 0;
  // One call into the dialog at a time (a stopped scan's thread on its way
  // out and the next scan's thread take turns). The caller sleeps on the
  // condition variable until the dialog's thread has marked its work done,
  // under the lock: under Wine such a wait and its wake-up are no requests
  // to the server, where an event's wait and set are one each, and the
  // scan makes a call per entry.
  std::mutex m_callMutex;
  SRWLOCK m_callLock = SRWLOCK_INIT;
  CONDITION_VARIABLE m_cvCallDone = CONDITION_VARIABLE_INIT;
  BOOL m_bRemoving = FALSE;  // the removal command runs
  BOOL m_bListHeld = FALSE;  // the list's painting is held (its timer runs)
};
