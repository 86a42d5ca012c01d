// The real main dialog run on a thread of its own, as the program runs it,
// for the dialog's tests and benchmark: they drive it from their own thread
// the way a user and the shell reach it (clicks as WM_COMMAND, files as a
// real HDROP, check boxes through the list view's messages) and read
// everything back from the controls.
#pragma once

#include "platform/win32_api.h"

#include <commctrl.h>
#include <shlobj.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "program/scan/scan_state.h"
#include "program/scan/scan_thread.h"
#include "program/ui/quellix_dlg.h"

namespace dialog_run {

using Clock = std::chrono::steady_clock;

inline std::wstring WindowText(HWND hWnd) {
  wchar_t sz[4096] = {};
  ::GetWindowTextW(hWnd, sz, 4096);
  return sz;
}

inline std::wstring ClassOf(HWND hWnd) {
  wchar_t sz[256] = {};
  ::GetClassNameW(hWnd, sz, 256);
  return sz;
}

// Polls until pred holds or nMs have passed; answers pred's last value.
inline bool WaitFor(const std::function<bool()>& pred, int nMs = 20000) {
  auto deadline = Clock::now() + std::chrono::milliseconds(nMs);
  while (!pred()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

inline bool StartsWith(const std::wstring& str, const std::wstring& strPrefix) {
  return str.compare(0, strPrefix.size(), strPrefix) == 0;
}

struct Row {
  std::wstring strName, strVirus, strPath;
  UINT nCheck;  // state image: 1 clear, 2 checked
};

inline std::set<std::wstring> PathsOf(const std::vector<Row>& rows) {
  std::set<std::wstring> paths;
  for (const Row& row : rows) paths.insert(row.strPath);
  return paths;
}

class DialogRun {
 public:
  DialogRun() {
    // Whatever an earlier dialog left behind: the program has only one.
    g_scanState.bIdle = TRUE;
    StopScanThread(g_scanState);  // and unpaused
    m_thread = std::thread([this] {
      m_dwThreadId = ::GetCurrentThreadId();
      {
        CQuellixDlg dlg;
        m_pDlg = &dlg;
        m_nResult = dlg.DoModal();
        m_bEnded = true;
      }
      m_bGone = true;
    });
    WaitFor([this] { return (m_hDlg = FindOwnWindow(nullptr, DialogTitle())) != nullptr; }, 10000);
  }
  ~DialogRun() {
    if (!m_bEnded) {
      if (HWND hBox = SummaryBox()) ::PostMessageW(hBox, WM_COMMAND, IDOK, 0);
      ::PostMessageW(m_hDlg, WM_CLOSE, 0, 0);
    }
    m_thread.join();
  }
  DialogRun(const DialogRun&) = delete;
  DialogRun& operator=(const DialogRun&) = delete;

  static std::wstring DialogTitle() { return L"\"Sablemar\"勒索者病毒专杀工具"; }

  HWND Dlg() const { return m_hDlg; }
  DWORD ThreadId() const { return m_dwThreadId; }
  CQuellixDlg* Object() const { return m_pDlg; }
  bool Ended() const { return m_bEnded; }
  // The dialog object is gone too (its destructor waits for a scan thread).
  bool Gone() const { return m_bGone; }
  HWND Item(int nId) const { return ::GetDlgItem(m_hDlg, nId); }
  std::wstring Text(int nId) const { return WindowText(Item(nId)); }
  bool Enabled(int nId) const { return ::IsWindowEnabled(Item(nId)) != FALSE; }

  // A click on a button, handled when this returns; false (and no click)
  // when the button is disabled.
  bool Click(int nId) const {
    if (!Enabled(nId)) return false;
    ::SendMessageW(m_hDlg, WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), reinterpret_cast<LPARAM>(Item(nId)));
    return true;
  }
  // The same click posted, as the mouse reaches the dialog: returns at once.
  void PostClick(int nId) const {
    ::PostMessageW(m_hDlg, WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), reinterpret_cast<LPARAM>(Item(nId)));
  }

  // Files dropped from the shell: a DROPFILES block with wide names.
  void Drop(const std::vector<std::filesystem::path>& paths) const {
    std::wstring strList;
    for (const std::filesystem::path& path : paths) strList += path.wstring() + L'\0';
    strList += L'\0';
    size_t cb = sizeof(DROPFILES) + strList.size() * sizeof(wchar_t);
    HGLOBAL hDrop = ::GlobalAlloc(GHND, cb);
    auto* pDrop = static_cast<DROPFILES*>(::GlobalLock(hDrop));
    pDrop->pFiles = sizeof(DROPFILES);
    pDrop->fWide = TRUE;
    memcpy(reinterpret_cast<char*>(pDrop) + sizeof(DROPFILES), strList.data(), strList.size() * sizeof(wchar_t));
    ::GlobalUnlock(hDrop);
    ::SendMessageW(m_hDlg, WM_DROPFILES, reinterpret_cast<WPARAM>(hDrop), 0);
  }

  int RowCount() const { return static_cast<int>(::SendMessageW(Item(IDC_LIST_RESULT), LVM_GETITEMCOUNT, 0, 0)); }

  std::vector<Row> Rows() const {
    HWND hList = Item(IDC_LIST_RESULT);
    std::vector<Row> rows;
    int nCount = RowCount();
    for (int i = 0; i < nCount; ++i) {
      Row row;
      std::wstring* texts[] = {&row.strName, &row.strVirus, &row.strPath};
      for (int nSub = 0; nSub < 3; ++nSub) {
        wchar_t sz[2048] = {};
        LVITEMW item{};
        item.iSubItem = nSub;
        item.pszText = sz;
        item.cchTextMax = 2048;
        ::SendMessageW(hList, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
        *texts[nSub] = sz;
      }
      row.nCheck = static_cast<UINT>(::SendMessageW(hList, LVM_GETITEMSTATE, i, LVIS_STATEIMAGEMASK)) >> 12;
      rows.push_back(row);
    }
    return rows;
  }
  void SetCheck(int nRow, bool bChecked) const {
    LVITEMW item{};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(bChecked ? 2 : 1);
    ::SendMessageW(Item(IDC_LIST_RESULT), LVM_SETITEMSTATE, nRow, reinterpret_cast<LPARAM>(&item));
  }

  // A top-level window of the dialog's thread with this title, other than
  // the dialog (null owner: any).
  HWND FindOwnWindow(HWND hOwner, const std::wstring& strTitle) const {
    OwnWindowSearch search{hOwner, m_hDlg, &strTitle, nullptr};
    if (m_dwThreadId == 0) return nullptr;
    ::EnumThreadWindows(m_dwThreadId, TakeOwnWindow, reinterpret_cast<LPARAM>(&search));
    return search.hFound;
  }
  struct OwnWindowSearch {
    HWND hOwner;
    HWND hExclude;
    const std::wstring* pTitle;
    HWND hFound;
  };
  // A named CALLBACK, not a lambda: the 32-bit build calls it stdcall.
  static BOOL CALLBACK TakeOwnWindow(HWND hWnd, LPARAM lParam) {
    auto* p = reinterpret_cast<OwnWindowSearch*>(lParam);
    if (hWnd == p->hExclude || !::IsWindowVisible(hWnd) || ClassOf(hWnd) != L"#32770") return TRUE;
    if (p->hOwner != nullptr && ::GetWindow(hWnd, GW_OWNER) != p->hOwner) return TRUE;
    if (!p->pTitle->empty() && WindowText(hWnd) != *p->pTitle) return TRUE;
    p->hFound = hWnd;
    return FALSE;
  }
  HWND SummaryBox() const { return FindOwnWindow(m_hDlg, L"扫描完成"); }

  // Waits (at most nMs) for the end-of-scan box, answers its text and
  // closes it.
  std::wstring TakeSummary(int nMs = 20000) const {
    HWND hBox = nullptr;
    if (!WaitFor([&] { return (hBox = SummaryBox()) != nullptr; }, nMs)) return L"(no summary box)";
    std::wstring strText = WindowText(::GetDlgItem(hBox, 0xFFFF));
    ::PostMessageW(hBox, WM_COMMAND, IDOK, 0);
    WaitFor([&] { return !::IsWindow(hBox); });
    return strText;
  }

 private:
  std::thread m_thread;
  std::atomic<DWORD> m_dwThreadId{0};
  HWND m_hDlg = nullptr;
  std::atomic<bool> m_bEnded{false};
  std::atomic<bool> m_bGone{false};
  std::atomic<CQuellixDlg*> m_pDlg{nullptr};
  INT_PTR m_nResult = 0;
};

// Common controls as the program's manifest gives them: call once in main.
inline void InitDialogControls() {
  INITCOMMONCONTROLSEX initCtrls{sizeof(initCtrls), ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&initCtrls);
}

}  // namespace dialog_run
