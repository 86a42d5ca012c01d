// The scan buttons, dropping, browsing and closing: the user's hold on the
// scan thread.
#include <shlobj.h>

#include <vector>

#include "platform/thread.h"
#include "program/scan/scan_state.h"
#include "program/scan/scan_thread.h"
#include "program/ui/quellix_dlg.h"

namespace {

constexpr DWORD STOP_WAIT_MS = 100;

void CopyPath(Char16* pszTarget, const wchar_t* pszSource) {
  int i = 0;
  for (; i < SCAN_PATH_CHARS - 1 && pszSource[i] != L'\0'; ++i) pszTarget[i] = static_cast<Char16>(pszSource[i]);
  pszTarget[i] = u'\0';
}

}  // namespace

void CQuellixDlg::OnBnClickedStart() {
  if (g_scanState.bIdle) {
    StartScan();
  } else {
    StopScan();
  }
}

void CQuellixDlg::StartScan() {
  m_listResult.DeleteAllItems();
  g_scanState.bIdle = FALSE;
  g_scanState.nFilesScanned = 0;
  g_scanState.nVirusFound = 0;
  g_scanState.nDeleted = 0;
  m_btnStart.SetWindowText(L"　停　止　");
  GetDlgItem(IDC_BTN_PAUSE).EnableWindow(TRUE);
  if (!StartScanThread(this)) {
    // Nothing runs: show the idle state rather than a scan that never comes.
    StopScan();
    return;
  }
  SetStatusText(u"扫描中..");
  UpdateCounters();
}

void CQuellixDlg::EndScanThread() {
  StopScanThread();
  if (g_scanState.hThread.IsValid()) {
    // Until the thread ends or STOP_WAIT_MS have passed, its calls into the
    // dialog are handled, so that one it waits in lets it reach its item
    // boundary; no input and no other posted message.
    auto hThread = static_cast<HANDLE>(g_scanState.hThread.Get());
    DWORD dwStart = ::GetTickCount();
    for (DWORD dwElapsed = 0; dwElapsed < STOP_WAIT_MS; dwElapsed = ::GetTickCount() - dwStart) {
      DWORD dwWait = ::MsgWaitForMultipleObjects(1, &hThread, FALSE, STOP_WAIT_MS - dwElapsed,
                                                 QS_SENDMESSAGE | QS_POSTMESSAGE);
      if (dwWait != WAIT_OBJECT_0 + 1) break;  // ended, timed out or failed
      HandleScanCalls();
    }
    g_scanState.hThread.Reset();
  }
}

void CQuellixDlg::StopScan() {
  g_scanState.bIdle = TRUE;
  EndScanThread();
  ShowHeldList();
  CWnd btnPause = GetDlgItem(IDC_BTN_PAUSE);
  btnPause.EnableWindow(FALSE);
  btnPause.SetWindowText(L"　暂　停　");
  // bPaused is FALSE again: the stop request cleared it.
  SetStatusText(u"扫描停止");
  UpdateCounters();
  // The counters line keeps the stopped scan's figures until its next refresh.
  g_scanState.nFilesScanned = 0;
  g_scanState.nVirusFound = 0;
  m_btnStart.SetWindowText(L"　开　始　");
}

void CQuellixDlg::OnBnClickedPause() {
  CWnd btnPause = GetDlgItem(IDC_BTN_PAUSE);
  if (!g_scanState.bPaused) {
    PauseScanThread();
    btnPause.SetWindowText(L"　继　续　");
    SetStatusText(u"暂停...");
  } else {
    ResumeScanThread();
    btnPause.SetWindowText(L"　暂　停　");
    SetStatusText(u"扫描中..");
  }
}

void CQuellixDlg::OnDropFiles(HDROP hDropInfo) {
  m_szScanPath[0] = u'\0';
  m_bDropPath = TRUE;
  UINT nCount = ::DragQueryFileW(hDropInfo, 0xFFFFFFFF, nullptr, 0);
  std::vector<wchar_t> path;
  for (UINT i = 0; i < nCount; ++i) {
    // The whole path resets the attributes of the very item dropped; the
    // scan gets it cut to the path buffer.
    UINT nLength = ::DragQueryFileW(hDropInfo, i, nullptr, 0);
    path.assign(nLength + 1, L'\0');
    ::DragQueryFileW(hDropInfo, i, path.data(), nLength + 1);
    CopyPath(m_szScanPath, path.data());
    ::SetFileAttributesW(path.data(), FILE_ATTRIBUTE_NORMAL);
  }
  if (g_scanState.bIdle) {
    StartScan();
  } else {
    StopScan();
  }
  ::DragFinish(hDropInfo);
}

void CQuellixDlg::OnBnClickedBrowse() {
  wchar_t szDisplayName[MAX_PATH] = {};
  BROWSEINFOW browseInfo{};
  browseInfo.hwndOwner = m_hWnd;
  browseInfo.pidlRoot = nullptr;
  browseInfo.pszDisplayName = szDisplayName;
  browseInfo.lpszTitle = L"Sablemar病毒专杀工具";
  browseInfo.ulFlags = 0;
  wchar_t szPath[MAX_PATH] = {};
  if (PIDLIST_ABSOLUTE pidl = ::SHBrowseForFolderW(&browseInfo)) {
    if (!::SHGetPathFromIDListW(pidl, szPath)) szPath[0] = L'\0';
    ::CoTaskMemFree(pidl);
  }
  // Cancelled, or no file-system path: what waits to be scanned stays.
  if (szPath[0] == L'\0') return;

  m_bBrowsePath = TRUE;
  m_strPath = szPath;
  if (m_strPath.GetAt(m_strPath.GetLength() - 1) != L'\\') m_strPath += L'\\';
  CopyPath(m_szScanPath, m_strPath);
  UpdateData(FALSE);
}

void CQuellixDlg::OnClose() {
  if (g_scanState.hThread.IsValid()) EndScanThread();
  CDialog::OnClose();
}
