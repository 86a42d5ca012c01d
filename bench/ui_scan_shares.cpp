// Where a scan's time goes, the dialog's beside the console's (ui_bench
// shares TREE [ROUNDS]).
//
// This thread runs the scan's own walk (ScanPath) over TREE as a scan
// thread does, three ways, in each round and in turn:
//   dialog   the dialog's check (CheckFile: the file mapped, read under the
//            read-fault guard), every reporting call made into the real
//            dialog through its CallOnDialogThread, as the scan thread
//            makes them;
//   console  the console's check (CheckFileByReads), the calls run at once
//            on this thread by a host that does what torvane-scan's does
//            with one job and no output to show;
//   walk     no check at all (nothing opened) and the calls run at once:
//            the walk alone, a cross-check of the remainder below.
// Timed in place, with the steady clock: each file check; each call into
// the host on this thread, from its start to its return (for the dialog:
// the hand-over and the wait for the dialog's thread); and, on the dialog's
// thread, the work each call carries (the reporting calls themselves). The
// walk's share is what is left: listing, attributes, paths, skip rules and
// the scan's own bookkeeping. The process sweep and the drop are not in it
// (the scan rate of ui_scan_rate.sh has them).
//
// Then the file check step by step, over the same files apart from any
// walk: the dialog's steps (open, size, mapping, view, the guarded check,
// unmapping and closing) and the console's (open with its size, the check
// by reads, closing), each timed around the very calls the checks make.
#include "platform/win32_api.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fs_redirection.h"
#include "platform/positioned_file.h"
#include "platform/read_guard.h"
#include "program/detect/check_file.h"
#include "program/detect/check_image.h"
#include "program/detect/file_pages.h"
#include "program/detect/mapped_pages.h"
#include "program/scan/dir_walk.h"
#include "program/scan/scan_session.h"
#include "program/ui/dialog_run.h"

namespace {

namespace fs = std::filesystem;
using dialog_run::Clock;
using dialog_run::DialogRun;

double Micro(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// What one pass spent, in µs over the whole tree.
struct PassTimes {
  double usAll = 0;
  double usCheck = 0;
  double usCalls = 0;   // on the calling thread, call to return
  double usHandle = 0;  // the calls' work, on the thread that ran it
  long nFiles = 0;
  long nCalls = 0;
};

// The pass under way: the check is a plain function pointer, so its clock
// is reached from here.
PassTimes* g_pPass = nullptr;
CheckFileFn g_pfnCheck = nullptr;

int TimedCheck(const Char16* pszPath) {
  auto start = Clock::now();
  int nAnswer = g_pfnCheck(pszPath);
  g_pPass->usCheck += Micro(Clock::now() - start);
  return nAnswer;
}

int NoCheck(const Char16*) { return -1; }

// Times every call into pInner (the dialog), and the work on the thread
// that runs it; forwards everything else.
class CTimingHost : public CScanHost {
 public:
  explicit CTimingHost(CScanHost* pInner) : m_pInner(pInner) {}
  virtual ~CTimingHost() = default;
  void SetStatusText(const Char16* pszText) override { m_pInner->SetStatusText(pszText); }
  void UpdateCounters() override { m_pInner->UpdateCounters(); }
  void SetCurrentItemText(const Char16* pszText) override { m_pInner->SetCurrentItemText(pszText); }
  int AddDetectionRow(const Char16* pszName, const Char16* pszPath) override {
    return m_pInner->AddDetectionRow(pszName, pszPath);
  }
  void RestoreScanButtons() override { m_pInner->RestoreScanButtons(); }
  void ShowSummaryBox(const Char16* pszText, const Char16* pszCaption) override {
    m_pInner->ShowSummaryBox(pszText, pszCaption);
  }
  void CallOnDialogThread(void (*pfnWork)(void*), void* pContext) override {
    struct Timed {
      void (*pfnWork)(void*);
      void* pContext;
      double usWork;
    } timed{pfnWork, pContext, 0};
    auto start = Clock::now();
    m_pInner->CallOnDialogThread(
        [](void* p) {
          auto* pTimed = static_cast<Timed*>(p);
          auto begun = Clock::now();
          pTimed->pfnWork(pTimed->pContext);
          pTimed->usWork = Micro(Clock::now() - begun);
        },
        &timed);
    g_pPass->usCalls += Micro(Clock::now() - start);
    g_pPass->usHandle += timed.usWork;
    g_pPass->nCalls += 1;
  }

 private:
  CScanHost* m_pInner;
};

// The console's host as torvane-scan runs it with one job, no progress line
// and nothing found to print: the calls run at once on this thread.
class CInlineHost : public CScanHost {
 public:
  CInlineHost() = default;
  virtual ~CInlineHost() = default;
  void SetStatusText(const Char16*) override {}
  void UpdateCounters() override {}
  void SetCurrentItemText(const Char16*) override {}
  int AddDetectionRow(const Char16*, const Char16*) override { return 0; }
  void RestoreScanButtons() override {}
  void ShowSummaryBox(const Char16*, const Char16*) override {}
  void CallOnDialogThread(void (*pfnWork)(void*), void* pContext) override { pfnWork(pContext); }
};

PassTimes RunPass(ScanState& state, CScanHost& host, CheckFileFn pfnCheck, const fs::path& tree) {
  PassTimes pass;
  g_pPass = &pass;
  g_pfnCheck = pfnCheck;
  CTimingHost timing(&host);
  state.nFilesScanned = 0;
  state.nVirusFound = 0;
  uint32_t nTicket = state.control.BeginScan();
  CScanSession session(state, timing, nTicket, pfnCheck == nullptr ? NoCheck : TimedCheck);
  auto start = Clock::now();
  ScanPath(session, AsChar16(tree.wstring().c_str()));
  pass.usAll = Micro(Clock::now() - start);
  state.control.RequestStop();
  pass.nFiles = state.nFilesScanned.load();
  g_pPass = nullptr;
  return pass;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Per file, the median over the rounds of one figure.
double PerFile(const std::vector<PassTimes>& passes, double PassTimes::*pField) {
  std::vector<double> values;
  for (const PassTimes& pass : passes) values.push_back(pass.*pField / std::max(pass.nFiles, 1L));
  return Median(values);
}

void PrintShare(const char* pszWhat, double usDialog, double usDialogAll, double usConsole, double usConsoleAll) {
  printf("  %-34s %8.1f us %4.0f%%", pszWhat, usDialog, 100 * usDialog / usDialogAll);
  if (usConsole >= 0) printf("   %8.1f us %4.0f%%", usConsole, 100 * usConsole / usConsoleAll);
  printf("\n");
}

// Every regular file below tree.
std::vector<std::wstring> FilesBelow(const fs::path& tree) {
  std::vector<std::wstring> files;
  for (const auto& entry : fs::recursive_directory_iterator(tree)) {
    if (entry.is_regular_file()) files.push_back(entry.path().wstring());
  }
  return files;
}

// The dialog's check step by step, as CheckFile and its MappedFile make it.
struct MappedSteps {
  double usOpen = 0, usSize = 0, usMapping = 0, usView = 0, usCheck = 0, usRelease = 0;
};
struct ReadSteps {
  double usOpen = 0, usCheck = 0, usClose = 0;
};

void TimeMappedCheck(const std::wstring& strPath, MappedSteps& steps) {
  auto t0 = Clock::now();
  HANDLE hFile;
  {
    CRealFileSystem realFs;
    hFile = ::CreateFileW(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  auto t1 = Clock::now();
  steps.usOpen += Micro(t1 - t0);
  if (hFile == INVALID_HANDLE_VALUE) return;
  DWORD dwHigh = 0;
  DWORD cb = ::GetFileSize(hFile, &dwHigh);
  auto t2 = Clock::now();
  HANDLE hMapping = cb != 0 ? ::CreateFileMappingW(hFile, nullptr, PAGE_READONLY | SEC_COMMIT, 0, cb, nullptr)
                            : nullptr;
  auto t3 = Clock::now();
  const void* pView = hMapping != nullptr ? ::MapViewOfFile(hMapping, FILE_MAP_READ, 0, 0, cb) : nullptr;
  auto t4 = Clock::now();
  if (pView != nullptr) {
    CMappedPages pages(static_cast<const uint8_t*>(pView), cb);
    volatile int nAnswer = -1;
    GuardedRead(pView, cb, [&] { nAnswer = CheckImagePages(pages); });
  }
  auto t5 = Clock::now();
  if (pView != nullptr) ::UnmapViewOfFile(pView);
  if (hMapping != nullptr) ::CloseHandle(hMapping);
  ::CloseHandle(hFile);
  auto t6 = Clock::now();
  steps.usSize += Micro(t2 - t1);
  steps.usMapping += Micro(t3 - t2);
  steps.usView += Micro(t4 - t3);
  steps.usCheck += Micro(t5 - t4);
  steps.usRelease += Micro(t6 - t5);
}

void TimeReadCheck(const std::wstring& strPath, ReadSteps& steps) {
  auto t0 = Clock::now();
  auto t1 = t0, t2 = t0;
  {
    CPositionedFile file;
    bool bOpen = file.Open(AsChar16(strPath.c_str()));
    t1 = Clock::now();
    if (bOpen && file.Size() != 0 && file.Size() <= DETECT_MAX_FILE_SIZE) {
      CFilePages pages(file);
      volatile int nAnswer = CheckImagePages(pages);
      (void)nAnswer;
    }
    t2 = Clock::now();
  }
  auto t3 = Clock::now();
  steps.usOpen += Micro(t1 - t0);
  steps.usCheck += Micro(t2 - t1);
  steps.usClose += Micro(t3 - t2);
}

void PrintCheckSteps(const std::vector<std::wstring>& files, int nRounds) {
  MappedSteps mapped;
  ReadSteps read;
  for (int i = 0; i < nRounds; ++i) {
    for (const std::wstring& strPath : files) TimeMappedCheck(strPath, mapped);
    for (const std::wstring& strPath : files) TimeReadCheck(strPath, read);
  }
  double n = static_cast<double>(files.size()) * nRounds;
  printf("the file check step by step (apart from the walk; %zu files, %d rounds, mean per file):\n", files.size(),
         nRounds);
  printf("  dialog (mapped):  open %.1f us, size %.1f us, mapping %.1f us, view %.1f us,\n"
         "                    guard and signatures %.1f us, unmap and close %.1f us\n",
         mapped.usOpen / n, mapped.usSize / n, mapped.usMapping / n, mapped.usView / n, mapped.usCheck / n,
         mapped.usRelease / n);
  printf("  console (reads):  open and size %.1f us, signatures by reads %.1f us, close %.1f us\n", read.usOpen / n,
         read.usCheck / n, read.usClose / n);
}

}  // namespace

int ScanShares(const fs::path& tree, int nRounds) {
  DialogRun dlg;
  if (dlg.Dlg() == nullptr) return 1;
  g_scanState.pDlg = dlg.Object();
  ScanState consoleState;
  CInlineHost inlineHost;
  std::vector<PassTimes> dialog, console, walk;
  for (int i = 0; i < nRounds; ++i) {
    // A new round starts with an empty list, as a scan does.
    dlg.Object()->CallOnDialogThread([](void* p) { static_cast<CQuellixDlg*>(p)->m_listResult.DeleteAllItems(); },
                                     dlg.Object());
    // The order turns with the rounds, so that drift falls on all three.
    for (int nPass = 0; nPass < 3; ++nPass) {
      switch ((i + nPass) % 3) {
        case 0: dialog.push_back(RunPass(g_scanState, *dlg.Object(), CheckFile, tree)); break;
        case 1: console.push_back(RunPass(consoleState, inlineHost, CheckFileByReads, tree)); break;
        default: walk.push_back(RunPass(consoleState, inlineHost, nullptr, tree)); break;
      }
    }
  }
  double dAll = PerFile(dialog, &PassTimes::usAll), cAll = PerFile(console, &PassTimes::usAll);
  double dCheck = PerFile(dialog, &PassTimes::usCheck), cCheck = PerFile(console, &PassTimes::usCheck);
  double dCalls = PerFile(dialog, &PassTimes::usCalls), cCalls = PerFile(console, &PassTimes::usCalls);
  double dHandle = PerFile(dialog, &PassTimes::usHandle);
  printf("shares of the scan time (%ld files, %ld calls into the host per pass; median of %d rounds, per file):\n",
         dialog.front().nFiles, dialog.front().nCalls, nRounds);
  printf("  %-34s %11s %5s   %11s %5s\n", "", "dialog", "", "console", "");
  PrintShare("in all", dAll, dAll, cAll, cAll);
  PrintShare("file check", dCheck, dAll, cCheck, cAll);
  PrintShare("calls into the dialog's thread", dCalls, dAll, cCalls, cAll);
  PrintShare("  handled on the dialog's thread", dHandle, dAll, -1, cAll);
  PrintShare("  hand-over there and back", dCalls - dHandle, dAll, -1, cAll);
  PrintShare("walk and the rest", dAll - dCheck - dCalls, dAll, cAll - cCheck - cCalls, cAll);
  printf("  (the walk alone, nothing checked or shown: %.1f us per file)\n", PerFile(walk, &PassTimes::usAll));
  printf("  rates: dialog %.0f files/s, console %.0f files/s\n", 1e6 / dAll, 1e6 / cAll);
  PrintCheckSteps(FilesBelow(tree), nRounds);
  return 0;
}
