// Drives the running Torvane dialog from another process, as a user would,
// through window messages only, and prints what the dialog shows (UTF-8).
//
//   ui_driver scan     click Start, wait for the summary box, print its text
//                      and close it, print the counters line and the rows
//   ui_driver scan-summary  the same, leaving the summary box open
//   ui_driver ok       close the summary box
//   ui_driver select   click Select all
//   ui_driver remove   select all, delete, print the counters line and rows
//   ui_driver delete   click Delete virus
//   ui_driver wait     wait for the dialog to be up
//   ui_driver close    close the dialog
// Exit status 0 when the steps could be taken, 1 otherwise.
#include <cstdio>
#include <string>

#include "platform/win32_api.h"

#include <commctrl.h>

namespace {

const wchar_t* const DIALOG_TITLE = L"\"Sablemar\"勒索者病毒专杀工具";

std::string Utf8(const std::wstring& str) {
  int cb = ::WideCharToMultiByte(CP_UTF8, 0, str.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(cb), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, str.c_str(), -1, out.data(), cb, nullptr, nullptr);
  out.resize(static_cast<size_t>(cb > 0 ? cb - 1 : 0));
  return out;
}

// What the control answers (as an accessibility tool asks), not the
// window's own store, which GetWindowText reads across processes: the
// dialog's busy lines hand it their text only at their repaint's pace.
std::wstring Text(HWND hWnd) {
  wchar_t sz[4096] = {};
  DWORD_PTR dwResult = 0;
  ::SendMessageTimeoutW(hWnd, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(sz), SMTO_ABORTIFHUNG, 10000, &dwResult);
  return sz;
}

template <class Pred>
bool WaitFor(Pred pred, DWORD dwMs) {
  DWORD dwStart = ::GetTickCount();
  while (!pred()) {
    if (::GetTickCount() - dwStart > dwMs) return false;
    ::Sleep(20);
  }
  return true;
}

struct SummarySearch {
  HWND hDlg;
  HWND hFound;
};

// The callback convention of the system (a lambda has the default one,
// which differs in the x86 build).
BOOL CALLBACK FindSummaryBoxStep(HWND hWnd, LPARAM lParam) {
  auto* p = reinterpret_cast<SummarySearch*>(lParam);
  if (::GetWindow(hWnd, GW_OWNER) == p->hDlg && ::IsWindowVisible(hWnd) && Text(hWnd) == L"扫描完成") {
    p->hFound = hWnd;
    return FALSE;
  }
  return TRUE;
}

HWND FindSummaryBox(HWND hDlg) {
  SummarySearch search{hDlg, nullptr};
  ::EnumWindows(FindSummaryBoxStep, reinterpret_cast<LPARAM>(&search));
  return search.hFound;
}

void Click(HWND hDlg, int nId) {
  ::SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(hDlg, nId)));
}

// Rows are read through the list in the dialog's process: the text buffer
// must live there, so it is allocated in that process.
void PrintRows(HWND hDlg) {
  HWND hList = ::GetDlgItem(hDlg, 1007);
  int nCount = static_cast<int>(::SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0));
  printf("rows: %d\n", nCount);
  DWORD dwPid = 0;
  ::GetWindowThreadProcessId(hList, &dwPid);
  HANDLE hProcess = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, dwPid);
  if (hProcess == nullptr) return;
  const SIZE_T cb = sizeof(LVITEMW) + 2048 * sizeof(wchar_t);
  auto* pRemote = static_cast<char*>(::VirtualAllocEx(hProcess, nullptr, cb, MEM_COMMIT, PAGE_READWRITE));
  for (int i = 0; pRemote != nullptr && i < nCount; ++i) {
    std::wstring strRow;
    for (int nSub = 0; nSub < 3; ++nSub) {
      LVITEMW item{};
      item.iSubItem = nSub;
      item.pszText = reinterpret_cast<wchar_t*>(pRemote + sizeof(LVITEMW));
      item.cchTextMax = 2048;
      ::WriteProcessMemory(hProcess, pRemote, &item, sizeof(item), nullptr);
      ::SendMessageW(hList, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(pRemote));
      wchar_t sz[2048] = {};
      ::ReadProcessMemory(hProcess, pRemote + sizeof(LVITEMW), sz, sizeof(sz) - sizeof(wchar_t), nullptr);
      strRow += (nSub ? L" | " : L"") + std::wstring(sz);
    }
    UINT nState = static_cast<UINT>(::SendMessageW(hList, LVM_GETITEMSTATE, i, LVIS_STATEIMAGEMASK)) >> 12;
    printf("row: %s | %u\n", Utf8(strRow).c_str(), nState);
  }
  if (pRemote != nullptr) ::VirtualFreeEx(hProcess, pRemote, 0, MEM_RELEASE);
  ::CloseHandle(hProcess);
}

void PrintLines(HWND hDlg) {
  printf("status: %s\n", Utf8(Text(::GetDlgItem(hDlg, 1010))).c_str());
  printf("counters: %s\n", Utf8(Text(::GetDlgItem(hDlg, 1011))).c_str());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 1;
  std::wstring strCommand = argv[1];
  HWND hDlg = nullptr;
  if (!WaitFor([&] { return (hDlg = ::FindWindowW(L"#32770", DIALOG_TITLE)) != nullptr; }, 30000)) {
    printf("no dialog\n");
    return 1;
  }
  if (strCommand == L"scan" || strCommand == L"scan-summary") {
    Click(hDlg, 1003);
    HWND hBox = nullptr;
    if (!WaitFor([&] { return (hBox = FindSummaryBox(hDlg)) != nullptr; }, 120000)) {
      printf("no summary box\n");
      return 1;
    }
    printf("summary: %s\n", Utf8(Text(::GetDlgItem(hBox, 0xFFFF))).c_str());
    if (strCommand == L"scan") {
      ::PostMessageW(hBox, WM_COMMAND, IDOK, 0);
      WaitFor([&] { return !::IsWindow(hBox); }, 10000);
      PrintLines(hDlg);
      PrintRows(hDlg);
    }
  } else if (strCommand == L"ok") {
    HWND hBox = FindSummaryBox(hDlg);
    if (hBox == nullptr) return 1;
    ::PostMessageW(hBox, WM_COMMAND, IDOK, 0);
    WaitFor([&] { return !::IsWindow(hBox); }, 10000);
  } else if (strCommand == L"select") {
    Click(hDlg, 1016);
  } else if (strCommand == L"remove") {
    Click(hDlg, 1016);
    Click(hDlg, 1012);
    PrintLines(hDlg);
    PrintRows(hDlg);
  } else if (strCommand == L"delete") {
    Click(hDlg, 1012);
  } else if (strCommand == L"wait") {
    // The dialog is up: nothing more to do.
  } else if (strCommand == L"close") {
    ::PostMessageW(hDlg, WM_CLOSE, 0, 0);
  } else {
    return 1;
  }
  fflush(stdout);
  return 0;
}
