// The dialog's scan and removal under Wine, measured from outside the way
// the tests drive it (program/ui/dialog_run.h). Run by bench/ui_scan_rate.sh:
//   ui_bench scan TREE [hidden] [profile]
//                                 files/s through the dialog, and the CPU
//                                 of its two threads per file; profile:
//                                 the time of its thread per message kind
//   ui_bench shares TREE [ROUNDS] where a scan's time goes, the dialog's
//                                 beside the console's: the walk, the file
//                                 check, the calls into the dialog's thread
//                                 (ui_scan_shares.cpp says how each is timed)
//   ui_bench controls             what each of the dialog's own actions
//                                 costs on its thread, shown and hidden
//   ui_bench roundtrip            the bare cost of one call into the
//                                 dialog's thread: the posted message and
//                                 condition variable the dialog uses, a
//                                 sent one, a posted one and an event
//   ui_bench shell FILE FOLDER N  the shell's removal into the recycle bin of
//                                 N copies of FILE: N calls of one file
//                                 against one call of N
//   ui_bench remove FOLDER        scan FOLDER, select all, remove: the time,
//                                 and how the dialog answers and repaints
//                                 meanwhile
#include "platform/win32_api.h"

#include <shellapi.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "program/ui/dialog_run.h"

namespace {

namespace fs = std::filesystem;
using dialog_run::Clock;
using dialog_run::DialogRun;
using dialog_run::WaitFor;
using dialog_run::WindowText;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// When the dialog's thread took each paint from its queue, seen through a
// hook on it. (Hooks cost time of their own under Wine: only the removal
// run has one.)
struct DialogThreadLog {
  std::mutex mutex;  // read while the dialog goes on
  std::vector<Clock::time_point> paints;
};
DialogThreadLog g_log;

LRESULT CALLBACK GetMessageHook(int nCode, WPARAM wParam, LPARAM lParam) {
  const MSG* pMsg = reinterpret_cast<const MSG*>(lParam);
  if (nCode == HC_ACTION && wParam == PM_REMOVE && pMsg->message == WM_PAINT) {
    std::lock_guard<std::mutex> lock(g_log.mutex);
    g_log.paints.push_back(Clock::now());
  }
  return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
}
class PaintHook {
 public:
  explicit PaintHook(DWORD dwThreadId) : m_hHook(::SetWindowsHookExW(WH_GETMESSAGE, GetMessageHook, nullptr, dwThreadId)) {}
  ~PaintHook() {
    if (m_hHook != nullptr) ::UnhookWindowsHookEx(m_hHook);
  }
  PaintHook(const PaintHook&) = delete;
  PaintHook& operator=(const PaintHook&) = delete;

 private:
  HHOOK m_hHook;
};

// CPU time (user + kernel) of a thread of this process, in seconds.
double ThreadCpuSeconds(DWORD dwThreadId) {
  HANDLE hThread = ::OpenThread(THREAD_QUERY_INFORMATION, FALSE, dwThreadId);
  if (hThread == nullptr) return -1;
  FILETIME ftCreate, ftExit, ftKernel, ftUser;
  BOOL bOk = ::GetThreadTimes(hThread, &ftCreate, &ftExit, &ftKernel, &ftUser);
  ::CloseHandle(hThread);
  if (!bOk) return -1;
  auto ticks = [](const FILETIME& ft) { return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; };
  return static_cast<double>(ticks(ftKernel) + ticks(ftUser)) / 1e7;
}

// Largest gap between successive times in [from, to], from and to included.
double LargestGap(std::vector<Clock::time_point> times, Clock::time_point from, Clock::time_point to) {
  times.erase(std::remove_if(times.begin(), times.end(), [&](Clock::time_point t) { return t < from || t > to; }),
              times.end());
  times.insert(times.begin(), from);
  times.push_back(to);
  double largest = 0;
  for (size_t i = 1; i < times.size(); ++i) {
    largest = std::max(largest, std::chrono::duration<double>(times[i] - times[i - 1]).count());
  }
  return largest;
}

// Where the dialog's thread spends its time during a scan: each message to
// the dialog and to the controls the scan writes, timed around its handling
// (inclusive: a scan call's time holds the text and row messages it sends).
// Measured on the dialog's thread only; read after the scan.
struct MessageProfile {
  struct Cost {
    long nCount = 0;
    LONGLONG llTicks = 0;
  };
  std::map<std::pair<int, UINT>, Cost> costs;  // (control id, message)
  Cost outermost;  // messages not inside another profiled one
  int nDepth = 0;
  LARGE_INTEGER frequency{};
};
MessageProfile g_profile;

// A plain window-procedure subclass (the common controls' subclass list
// costs server requests of its own under Wine, which would be counted).
std::map<HWND, std::pair<WNDPROC, int>> g_profiled;  // window: its procedure, control id

LRESULT CALLBACK ProfileProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto [pfnNext, nId] = g_profiled[hWnd];
  LARGE_INTEGER before, after;
  ::QueryPerformanceCounter(&before);
  g_profile.nDepth += 1;
  LRESULT lResult = ::CallWindowProcW(pfnNext, hWnd, message, wParam, lParam);
  g_profile.nDepth -= 1;
  ::QueryPerformanceCounter(&after);
  for (MessageProfile::Cost* pCost : {&g_profile.costs[{nId, message}], g_profile.nDepth == 0 ? &g_profile.outermost : nullptr}) {
    if (pCost == nullptr) continue;
    pCost->nCount += 1;
    pCost->llTicks += after.QuadPart - before.QuadPart;
  }
  return lResult;
}

const char* MessageName(UINT message) {
  switch (message) {
    case WM_SCAN_CALL: return "scan call";
    case WM_PAINT: return "WM_PAINT";
    case WM_ERASEBKGND: return "WM_ERASEBKGND";
    case WM_NCPAINT: return "WM_NCPAINT";
    case WM_TIMER: return "WM_TIMER";
    case WM_SETTEXT: return "WM_SETTEXT";
    case WM_GETTEXT: return "WM_GETTEXT";
    case WM_CTLCOLORSTATIC: return "WM_CTLCOLORSTATIC";
    case WM_NOTIFY: return "WM_NOTIFY";
    case WM_SETREDRAW: return "WM_SETREDRAW";
    case LVM_INSERTITEMW: return "LVM_INSERTITEMW";
    case LVM_SETITEMTEXTW: return "LVM_SETITEMTEXTW";
    case LVM_GETITEMCOUNT: return "LVM_GETITEMCOUNT";
    default: return nullptr;
  }
}

// Subclasses the dialog and the controls a scan writes (on the dialog's
// thread), and later prints what each kind of message cost per file.
void StartProfile(DialogRun& dlg) {
  ::QueryPerformanceFrequency(&g_profile.frequency);
  dlg.Object()->CallOnDialogThread(
      [](void* p) {
        HWND hDlg = static_cast<HWND>(p);
        for (int nId : {0, IDC_STATIC_ITEM, IDC_STATIC_COUNTERS, IDC_STATIC_STATUS, IDC_LIST_RESULT}) {
          HWND hWnd = nId == 0 ? hDlg : ::GetDlgItem(hDlg, nId);
          g_profiled[hWnd] = {reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hWnd, GWLP_WNDPROC)), nId};
          ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ProfileProc));
        }
      },
      dlg.Dlg());
}

void PrintProfile(DialogRun& dlg, int nFiles) {
  MessageProfile profile;
  dlg.Object()->CallOnDialogThread([](void* p) { *static_cast<MessageProfile*>(p) = g_profile; }, &profile);
  const auto& costs = profile.costs;
  std::vector<std::pair<std::pair<int, UINT>, MessageProfile::Cost>> sorted(costs.begin(), costs.end());
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second.llTicks > b.second.llTicks; });
  auto msOf = [&](const MessageProfile::Cost& cost) {
    return static_cast<double>(cost.llTicks) * 1e3 / static_cast<double>(profile.frequency.QuadPart);
  };
  printf("  dialog thread busy in its windows' messages: %.3f ms per file (%ld messages)\n",
         msOf(profile.outermost) / nFiles, profile.outermost.nCount);
  printf("  by message (inclusive: the scan call holds the messages it sends):\n");
  for (const auto& [key, cost] : sorted) {
    double ms = msOf(cost);
    if (ms < 1) continue;
    const char* pszName = MessageName(key.second);
    char szOther[16];
    if (pszName == nullptr) {
      snprintf(szOther, sizeof szOther, "0x%04X", key.second);
      pszName = szOther;
    }
    const char* pszWindow = key.first == 0                       ? "dialog"
                            : key.first == IDC_STATIC_ITEM       ? "item line"
                            : key.first == IDC_STATIC_COUNTERS   ? "counters line"
                            : key.first == IDC_STATIC_STATUS     ? "status line"
                                                                 : "list";
    printf("    %-14s %-18s %7ld x %8.1f us = %.3f ms per file\n", pszWindow, pszName, cost.nCount,
           ms * 1e3 / cost.nCount, ms / nFiles);
  }
}

int ScanRate(const fs::path& tree, bool bHidden, bool bProfile) {
  DialogRun dlg;
  if (dlg.Dlg() == nullptr) return 1;
  if (bHidden) ::ShowWindow(dlg.Dlg(), SW_HIDE);
  if (bProfile) StartProfile(dlg);
  double cpuDialogBefore = ThreadCpuSeconds(dlg.ThreadId());
  auto start = Clock::now();
  dlg.Drop({tree});
  HWND hBox = nullptr;
  if (!WaitFor([&] { return (hBox = dlg.SummaryBox()) != nullptr; }, 3600000)) return 1;
  double seconds = Seconds(start);
  double cpuDialog = ThreadCpuSeconds(dlg.ThreadId()) - cpuDialogBefore;
  double cpuScan = ThreadCpuSeconds(g_scanState.dwThreadId);  // waits in the summary box's call
  std::wstring strSummary = WindowText(::GetDlgItem(hBox, 0xFFFF));
  std::wsmatch m;
  if (!std::regex_match(strSummary, m, std::wregex(L"完成！共扫描文件(\\d+)个，发现病毒(\\d+)个。"))) return 1;
  int nFiles = std::stoi(m[1].str());
  printf("dialog%s: %d files in %.3f s = %.0f files/s (%d detections)\n", bHidden ? " (hidden)" : "", nFiles,
         seconds, nFiles / seconds, std::stoi(m[2].str()));
  printf("  per file: %.3f ms in all; CPU of the dialog's thread %.3f ms, of the scan thread %.3f ms\n",
         seconds * 1e3 / nFiles, cpuDialog * 1e3 / nFiles, cpuScan * 1e3 / nFiles);
  ::PostMessageW(hBox, WM_COMMAND, IDOK, 0);
  if (bProfile) PrintProfile(dlg, nFiles);
  return 0;
}

// The bare cost of one waiting call into the dialog's thread, as the
// dialog makes it (a posted message, then a condition variable), against a
// sent one and a posted one whose end an event tells.
int RoundTrip() {
  DialogRun dlg;
  if (dlg.Dlg() == nullptr) return 1;
  const int nCalls = 2000;
  int nRan = 0;
  auto start = Clock::now();
  for (int i = 0; i < nCalls; ++i) {
    dlg.Object()->CallOnDialogThread([](void* p) { ++*static_cast<int*>(p); }, &nRan);
  }
  double seconds = Seconds(start);
  if (nRan != nCalls) return 1;
  printf("round trip: %.1f us per call (as the dialog calls: posted message, then a condition variable)\n",
         seconds * 1e6 / nCalls);

  struct Work {  // what the dialog's thread runs for WM_SCAN_CALL
    void (*pfnWork)(void*);
    void* pContext;
  } work{[](void* p) { ++*static_cast<int*>(p); }, &nRan};
  start = Clock::now();
  for (int i = 0; i < nCalls; ++i) ::SendMessageW(dlg.Dlg(), WM_SCAN_CALL, 0, reinterpret_cast<LPARAM>(&work));
  seconds = Seconds(start);
  if (nRan != 2 * nCalls) return 1;
  printf("round trip: %.1f us per call (sent message)\n", seconds * 1e6 / nCalls);

  // The posted message again, its end told by an event, as the dialog did
  // before it waited on a condition variable.
  struct Signalled {
    HANDLE hDone;
    int* pnRan;
  } signalled{::CreateEventW(nullptr, FALSE, FALSE, nullptr), &nRan};
  work = {[](void* p) {
            auto* pSignalled = static_cast<Signalled*>(p);
            ++*pSignalled->pnRan;
            ::SetEvent(pSignalled->hDone);
          },
          &signalled};
  start = Clock::now();
  for (int i = 0; i < nCalls; ++i) {
    ::PostMessageW(dlg.Dlg(), WM_SCAN_CALL, 0, reinterpret_cast<LPARAM>(&work));
    ::WaitForSingleObject(signalled.hDone, INFINITE);
  }
  seconds = Seconds(start);
  ::CloseHandle(signalled.hDone);
  if (nRan != 3 * nCalls) return 1;
  printf("round trip: %.1f us per call (posted message, then an event)\n", seconds * 1e6 / nCalls);
  return 0;
}

// What the dialog's own work costs on its thread, one kind at a time: the
// two text lines, a row added, a row deleted (of 1,500).
int Controls() {
  DialogRun dlg;
  if (dlg.Dlg() == nullptr) return 1;
  struct Work {
    CQuellixDlg* pDlg;
    HWND hDlg;
  } work{dlg.Object(), dlg.Dlg()};
  dlg.Object()->CallOnDialogThread(
      [](void* p) {
        auto* pWork = static_cast<Work*>(p);
        CQuellixDlg& d = *pWork->pDlg;
        const int n = 1500;
        auto time = [&](const char* pszWhat, const std::function<void(int)>& fn) {
          auto start = Clock::now();
          for (int i = 0; i < n; ++i) fn(i);
          printf("  %-36s %.3f ms each\n", pszWhat, Seconds(start) * 1e3 / n);
        };
        for (bool bHidden : {false, true}) {
          ::ShowWindow(pWork->hDlg, bHidden ? SW_HIDE : SW_SHOW);
          printf("controls%s:\n", bHidden ? " (hidden)" : "");
          time("current-item line", [&](int i) { d.SetCurrentItemText((u"C:\\bench\\big\\d0\\f" + std::u16string(1, u'0' + i % 10)).c_str()); });
          time("counters line", [&](int) { d.UpdateCounters(); });
          auto start = Clock::now();
          for (int i = 0; i < 50; ++i) d.AddDetectionRow(u"w.exe", u"C:\\bench\\worms\\w.exe");
          printf("  %-36s %.3f ms each\n", "first 50 rows added", Seconds(start) * 1e3 / 50);
          HWND hList = d.m_listResult.m_hWnd;
          const int nShows = 20;
          double held = 0, released = 0, painted = 0;
          for (int i = 0; i < nShows; ++i) {
            auto t0 = Clock::now();
            ::SendMessageW(hList, WM_SETREDRAW, FALSE, 0);
            auto t1 = Clock::now();
            ::SendMessageW(hList, WM_SETREDRAW, TRUE, 0);
            auto t2 = Clock::now();
            ::InvalidateRect(hList, nullptr, TRUE);
            ::UpdateWindow(hList);
            auto t3 = Clock::now();
            held += std::chrono::duration<double>(t1 - t0).count();
            released += std::chrono::duration<double>(t2 - t1).count();
            painted += std::chrono::duration<double>(t3 - t2).count();
          }
          printf("  %-36s %.3f ms each\n", "list painting held (50 rows)", held * 1e3 / nShows);
          printf("  %-36s %.3f ms each\n", "list painting let go", released * 1e3 / nShows);
          printf("  %-36s %.3f ms each\n", "list painted whole", painted * 1e3 / nShows);
          time("row added", [&](int) { d.AddDetectionRow(u"w.exe", u"C:\\bench\\worms\\w.exe"); });
          time("row 0 deleted", [&](int) { d.m_listResult.DeleteItem(0); });
          time("row added", [&](int) { d.AddDetectionRow(u"w.exe", u"C:\\bench\\worms\\w.exe"); });
          time("last row deleted", [&](int i) { d.m_listResult.DeleteItem(n + 49 - i); });
          d.m_listResult.DeleteAllItems();
        }
        ::ShowWindow(pWork->hDlg, SW_SHOW);
      },
      &work);
  return 0;
}

// Copies of one file, named FOLDER\copies\c<i>.exe.
std::vector<std::wstring> MakeCopies(const fs::path& source, const fs::path& folder, int nFiles) {
  fs::create_directories(folder);
  std::vector<std::wstring> paths;
  for (int i = 0; i < nFiles; ++i) {
    fs::path path = folder / ("c" + std::to_string(i) + ".exe");
    fs::copy_file(source, path, fs::copy_options::overwrite_existing);
    paths.push_back(path.wstring());
  }
  return paths;
}

int RecycleList(const std::vector<std::wstring>& paths) {
  std::wstring strFrom;
  for (const std::wstring& strPath : paths) strFrom += strPath + L'\0';
  strFrom += L'\0';
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = strFrom.c_str();
  op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO | FOF_NOERRORUI;
  return ::SHFileOperationW(&op);
}

int ShellCost(const fs::path& source, const fs::path& folder, int nFiles) {
  std::vector<std::wstring> paths = MakeCopies(source, folder / "one_by_one", nFiles);
  auto start = Clock::now();
  int nFailed = 0;
  for (const std::wstring& strPath : paths) nFailed += RecycleList({strPath}) != 0;
  double oneByOne = Seconds(start);
  paths = MakeCopies(source, folder / "all_at_once", nFiles);
  start = Clock::now();
  int nResult = RecycleList(paths);
  double allAtOnce = Seconds(start);
  int nLeft = 0;
  for (const std::wstring& strPath : paths) nLeft += fs::exists(strPath);
  printf("shell: %d files one call each: %.3f s (%.2f ms per file, %d failed)\n", nFiles, oneByOne,
         oneByOne * 1e3 / nFiles, nFailed);
  printf("shell: %d files in one call:   %.3f s (%.2f ms per file, answer %d, %d left)\n", nFiles, allAtOnce,
         allAtOnce * 1e3 / nFiles, nResult, nLeft);
  return 0;
}

int Remove(const fs::path& folder) {
  DialogRun dlg;
  if (dlg.Dlg() == nullptr) return 1;
  dlg.Drop({folder});
  std::wstring strSummary = dlg.TakeSummary(3600000);
  int nRows = dlg.RowCount();
  dlg.Click(IDC_BTN_SELECTALL);
  PaintHook hook(dlg.ThreadId());

  // The probe: every 20 ms the whole window is made to need painting, and
  // a message is sent that the dialog's thread must answer.
  std::atomic<bool> bDone{false};
  std::vector<double> latencies;
  std::thread probe([&] {
    while (!bDone) {
      ::InvalidateRect(dlg.Dlg(), nullptr, TRUE);
      auto sent = Clock::now();
      DWORD_PTR nResult = 0;
      ::SendMessageTimeoutW(dlg.Dlg(), WM_NULL, 0, 0, SMTO_NORMAL, 60000, &nResult);
      latencies.push_back(Seconds(sent));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  auto start = Clock::now();
  dlg.PostClick(IDC_BTN_DELETE);
  // Done when the counters line shows every row removed, or rows stop going.
  std::wstring strDone = L"删除" + std::to_wstring(nRows) + L"个病毒";
  bool bAll = WaitFor([&] { return dlg.Text(IDC_STATIC_COUNTERS).find(strDone) != std::wstring::npos; }, 600000);
  auto end = Clock::now();
  double seconds = Seconds(start);
  bDone = true;
  probe.join();
  int nLeft = dlg.RowCount();
  double worst = latencies.empty() ? 0 : *std::max_element(latencies.begin(), latencies.end());
  std::vector<Clock::time_point> paints;
  {
    std::lock_guard<std::mutex> lock(g_log.mutex);
    paints = g_log.paints;
  }
  auto nPaints = std::count_if(paints.begin(), paints.end(), [&](Clock::time_point t) { return t >= start && t <= end; });
  printf("remove: %d rows in %.3f s = %.2f ms per row (%s, %d rows left); %ls\n", nRows, seconds,
         seconds * 1e3 / std::max(nRows, 1), bAll ? "all removed" : "NOT all removed", nLeft,
         dlg.Text(IDC_STATIC_COUNTERS).c_str());
  printf("  meanwhile: %zu probes, slowest answer %.1f ms; %d paints, longest time without one %.1f ms\n",
         latencies.size(), worst * 1e3, static_cast<int>(nPaints), LargestGap(paints, start, end) * 1e3);
  return bAll ? 0 : 1;
}

}  // namespace

int ScanShares(const std::filesystem::path& tree, int nRounds);  // ui_scan_shares.cpp

int main(int argc, char** argv) {
  dialog_run::InitDialogControls();
  std::string strMode = argc > 1 ? argv[1] : "";
  if (strMode == "scan" && argc >= 3) {
    bool bHidden = false, bProfile = false;
    for (int i = 3; i < argc; ++i) {
      bHidden |= std::string(argv[i]) == "hidden";
      bProfile |= std::string(argv[i]) == "profile";
    }
    return ScanRate(argv[2], bHidden, bProfile);
  }
  if (strMode == "shares" && argc >= 3) return ScanShares(argv[2], argc > 3 ? std::max(1, atoi(argv[3])) : 3);
  if (strMode == "roundtrip") return RoundTrip();
  if (strMode == "controls") return Controls();
  if (strMode == "shell" && argc == 5) return ShellCost(argv[2], argv[3], atoi(argv[4]));
  if (strMode == "remove" && argc == 3) return Remove(argv[2]);
  fprintf(stderr,
          "usage: ui_bench scan TREE [hidden] [profile] | shares TREE [ROUNDS] | controls | roundtrip | shell SOURCE FOLDER N"
          " | remove FOLDER\n");
  return 2;
}
