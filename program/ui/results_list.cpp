// The dialog's output side: the reporting calls carried out on its
// controls, the hand-over of work from the scan thread, and the two
// commands on the results list (select all, removal into the recycle bin).
#include "platform/recycle.h"
#include "program/scan/scan_log.h"
#include "program/scan/scan_state.h"
#include "program/scan/worm_name.h"
#include "program/ui/quellix_dlg.h"

namespace {

constexpr UINT STATE_IMAGE_CLEAR = 1;
constexpr UINT STATE_IMAGE_CHECKED = 2;
// Rows that arrive during a scan show this long after the first of them
// at the latest. Under Wine letting the list paint again costs some 45 ms
// (its scroll bars and header are laid out anew, then every visible row
// painted), so this is the scan's price of showing rows: at most a tenth.
constexpr DWORD LIST_SHOW_MS = 500;
constexpr UINT_PTR LIST_SHOW_TIMER_ID = 0x715D;
// A long removal shows the dialog as it stands this often.
constexpr DWORD REMOVAL_SHOW_MS = 100;
constexpr int REMOVAL_PUMP_MAX = 200;
// A caller waiting for its call into the dialog looks this often whether
// the dialog is still there to run it.
constexpr DWORD CALL_CHECK_MS = 100;

UINT CheckStateOf(const CListCtrl& list, int nItem) {
  return (list.GetItemState(nItem, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) >> 12;
}

struct DialogWork {
  void (*pfnWork)(void* pContext);
  void* pContext;
  bool bDone;  // under the dialog's m_callLock
};

}  // namespace

void CQuellixDlg::SetStatusText(const Char16* pszText) { m_staticStatus.SetWindowText(AsWide(pszText)); }

void CQuellixDlg::UpdateCounters() {
  String16 strText = FormatCountersText(g_scanState);
  m_staticCounters.SetWindowText(AsWide(strText.c_str()));
}

void CQuellixDlg::SetCurrentItemText(const Char16* pszText) { m_staticItem.SetWindowText(AsWide(pszText)); }

int CQuellixDlg::AddDetectionRow(const Char16* pszName, const Char16* pszPath) {
  HoldListPainting();
  int nItem = m_listResult.GetItemCount();
  m_listResult.InsertItem(nItem, AsWide(pszName));
  m_listResult.SetItemText(nItem, 1, AsWide(WORM_NAME));
  m_listResult.SetItemText(nItem, 2, AsWide(pszPath));
  return nItem;
}

void CQuellixDlg::RestoreScanButtons() {
  ShowHeldList();
  m_btnStart.SetWindowText(L"　开　始　");
  GetDlgItem(IDC_BTN_PAUSE).EnableWindow(FALSE);
}

void CQuellixDlg::ShowSummaryBox(const Char16* pszText, const Char16* pszCaption) {
  ::MessageBoxW(m_hWnd, AsWide(pszText), AsWide(pszCaption), MB_OK);
}

void CQuellixDlg::CallOnDialogThread(void (*pfnWork)(void* pContext), void* pContext) {
  if (::GetCurrentThreadId() == m_dwDialogThreadId) {
    pfnWork(pContext);
    return;
  }
  // Returns once the dialog's thread has run the work. Posted, then waited
  // for: under Wine a sent message and its reply take five requests to the
  // server on this side, a posted one a single one (the wait takes none),
  // and the scan makes one such call per entry.
  DialogWork work{pfnWork, pContext, false};
  HWND hWnd = m_hWnd;
  if (hWnd == nullptr) return;
  std::lock_guard<std::mutex> lock(m_callMutex);
  if (!::PostMessageW(hWnd, WM_SCAN_CALL, SCAN_CALL_POSTED, reinterpret_cast<LPARAM>(&work))) return;
  // A dialog that ends with the call still queued never runs it: the
  // system drops a gone window's messages, and the wait ends with it.
  ::AcquireSRWLockExclusive(&m_callLock);
  while (!work.bDone) {
    if (!::SleepConditionVariableSRW(&m_cvCallDone, &m_callLock, CALL_CHECK_MS, 0) && !work.bDone &&
        !::IsWindow(hWnd)) {
      break;
    }
  }
  ::ReleaseSRWLockExclusive(&m_callLock);
}

LRESULT CQuellixDlg::OnScanCall(WPARAM wParam, LPARAM lParam) {
  auto* pWork = reinterpret_cast<DialogWork*>(lParam);
  // The waiting caller goes on however the work ends. Once marked, the
  // work is no longer this thread's to touch: its caller may have returned.
  struct ReleaseCaller {
    CQuellixDlg* pDlg;
    DialogWork* pWaited;
    ~ReleaseCaller() {
      if (pWaited == nullptr) return;
      ::AcquireSRWLockExclusive(&pDlg->m_callLock);
      pWaited->bDone = true;
      ::ReleaseSRWLockExclusive(&pDlg->m_callLock);
      ::WakeConditionVariable(&pDlg->m_cvCallDone);
    }
  } release{this, wParam == SCAN_CALL_POSTED ? pWork : nullptr};
  pWork->pfnWork(pWork->pContext);
  return 0;
}

void CQuellixDlg::HandleScanCalls() {
  // A peek for the calls also handles what was sent meanwhile.
  MSG msg;
  while (::PeekMessageW(&msg, m_hWnd, WM_SCAN_CALL, WM_SCAN_CALL, PM_REMOVE)) ::DispatchMessageW(&msg);
}

void CQuellixDlg::OnBnClickedSelectAll() {
  int nCount = m_listResult.GetItemCount();
  if (nCount == 0) return;
  bool bAnyClear = false;
  for (int i = 0; i < nCount && !bAnyClear; ++i) bAnyClear = CheckStateOf(m_listResult, i) != STATE_IMAGE_CHECKED;
  UINT nState = INDEXTOSTATEIMAGEMASK(bAnyClear ? STATE_IMAGE_CHECKED : STATE_IMAGE_CLEAR);
  for (int i = 0; i < nCount; ++i) m_listResult.SetItemState(i, nState, LVIS_STATEIMAGEMASK);
}

void CQuellixDlg::OnBnClickedDelete() {
  // The waits below handle messages: a click that reaches this command
  // again meanwhile does nothing.
  if (m_bRemoving) return;
  m_bRemoving = TRUE;
  // Wine's list view repaints at once on every change, which made a long
  // removal cost some 80 ms a row with no message answered. So the list
  // holds its painting while rows go, and at a pace the dialog is shown as
  // it stands and the thread answers what other threads sent meanwhile.
  HoldListPainting();
  DWORD dwShown = ::GetTickCount();
  // The count is read afresh at every step: rows the scan adds meanwhile
  // are covered (they arrive unchecked).
  for (int i = 0; i < m_listResult.GetItemCount(); ++i) {
    if (::GetTickCount() - dwShown >= REMOVAL_SHOW_MS) {
      ShowRemovalProgress();
      dwShown = ::GetTickCount();
    }
    if (CheckStateOf(m_listResult, i) != STATE_IMAGE_CHECKED) continue;
    CString strPath = m_listResult.GetItemText(i, 2);
    int nResult = RecyclePath(AsChar16(strPath.GetString()), nullptr);
    if (nResult == RECYCLE_FAILED) continue;  // not removed: the row stays, uncounted
    if (nResult == RECYCLE_REMOVED) {
      WriteLogLine(FormatRemovalText(AsChar16(strPath.GetString())).c_str());
      m_listResult.DeleteItem(i--);
      g_scanState.nDeleted += 1;
      UpdateCounters();
    } else {
      m_listResult.DeleteItem(i--);  // nothing left to remove: the row goes, uncounted
    }
  }
  ShowHeldList();
  m_bRemoving = FALSE;
}

void CQuellixDlg::ShowRemovalProgress() {
  // Paints, timers (the paced text lines, and the list's own pace: showing
  // the list costs more than removing a few dozen rows), calls into the
  // dialog and messages sent by other threads; no input and no other
  // posted message, so no handler runs inside this one. Bounded, should a
  // window never validate itself.
  MSG msg;
  for (int n = 0; n < REMOVAL_PUMP_MAX; ++n) {
    if (::PeekMessageW(&msg, m_hWnd, WM_SCAN_CALL, WM_SCAN_CALL, PM_REMOVE) ||
        ::PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE) ||
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT | PM_QS_SENDMESSAGE)) {
      ::DispatchMessageW(&msg);
    } else {
      break;
    }
  }
  HoldListPainting();
}

void CQuellixDlg::HoldListPainting() {
  if (m_bListHeld) return;
  m_listResult.SendMessage(WM_SETREDRAW, FALSE);
  m_bListHeld = TRUE;
  ::SetTimer(m_hWnd, LIST_SHOW_TIMER_ID, LIST_SHOW_MS, nullptr);
}

void CQuellixDlg::ShowHeldList() {
  if (!m_bListHeld) return;
  m_bListHeld = FALSE;
  ::KillTimer(m_hWnd, LIST_SHOW_TIMER_ID);
  m_listResult.SendMessage(WM_SETREDRAW, TRUE);
  // Painted here and now: the scan's calls keep the thread's queue busy,
  // and a paint left to it could meet the next row's hold first.
  ::InvalidateRect(m_listResult.m_hWnd, nullptr, TRUE);
  ::UpdateWindow(m_listResult.m_hWnd);
}

void CQuellixDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == LIST_SHOW_TIMER_ID) ShowHeldList();
}
