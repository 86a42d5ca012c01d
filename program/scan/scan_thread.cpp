/*
 * Runs one scan on its own thread. StartScanThread hands a heap record to ScanThreadProc, which
 * sweeps the processes, walks one chosen path or the drives, and then takes the end steps. The
 * procedure reads and changes the dialog's fields inside session calls; when one of these, or
 * AtBoundary, answers false, it returns at once and bIdle stays as it was.
 */
#include "program/scan/scan_thread.h"

#include <memory>
#include <utility>

#include "platform/drive_type.h"
#include "platform/thread.h"
#include "program/scan/dir_walk.h"
#include "program/scan/process_sweep.h"
#include "program/scan/scan_host.h"
#include "program/scan/scan_state.h"

namespace {

struct ScanThreadArgs {
  ScanState* pState;
  CScanHost* pDlg;
  uint32_t nTicket;
  ScanServices services;
};

enum WalkChoice { WALK_DRIVES, WALK_DROP, WALK_BROWSE };

// Stops at SCAN_PATH_CHARS when no terminator is found, so a full buffer is not overrun.
String16 CopyScanPath(const CScanHost& host) {
  size_t n = 0;
  while (n < SCAN_PATH_CHARS && host.m_szScanPath[n] != 0) ++n;
  return String16(host.m_szScanPath, n);
}

// pContext points into the scan thread's stack, so CallOnDialogThread must not return before this
// has run.
void ShowSummary(void* pContext) {
  auto* pWork = static_cast<std::pair<CScanHost*, const String16*>*>(pContext);
  pWork->first->ShowSummaryBox(pWork->second->c_str(), u"扫描完成");
}

}  // namespace

// Leaves bIdle to the caller. On FALSE the counters are already zeroed and the earlier scan
// already retired.
BOOL StartScanThread(ScanState& state, CScanHost* pDlg, const ScanServices& services) {
  state.pDlg = pDlg;
  state.nFilesScanned = 0;
  state.nVirusFound = 0;
  state.hThread.Reset();
  // A new ticket retires whatever scan came before, even one whose thread
  // is still on its way out.
  uint32_t nTicket = state.control.BeginScan();  // and clears bPaused
  auto pArgs = std::make_unique<ScanThreadArgs>(ScanThreadArgs{&state, pDlg, nTicket, services});
  uint32_t dwThreadId = 0;
  ThreadHandle hThread = StartThread(ScanThreadProc, pArgs.get(), &dwThreadId);
  if (hThread == nullptr) return FALSE;
  // The thread may have freed the record by now; release() drops the pointer without touching it
  // and prevents a second delete.
  pArgs.release();  // the thread owns it now
  state.hThread.Reset(hThread);
  state.dwThreadId = dwThreadId;
  return TRUE;
}

uint32_t ScanThreadProc(void* pParam) {
  std::unique_ptr<ScanThreadArgs> pArgs(static_cast<ScanThreadArgs*>(pParam));
  ScanState& state = *pArgs->pState;
  CScanHost& host = *pArgs->pDlg;
  const ScanServices& services = pArgs->services;
  CScanSession session(state, host, pArgs->nTicket, services.pfnCheckFile);

  SweepProcesses(session, *services.pProcesses);

  // What to walk is read now, after the sweep, on the dialog's thread.
  WalkChoice choice = WALK_DRIVES;
  String16 strPath;
  bool bRunning = session.ApplyOnDialog([&] {
    // With both flags set the dropped path wins, and m_bBrowsePath stays TRUE for a later scan.
    if (host.m_bDropPath) {
      choice = WALK_DROP;
    } else if (host.m_bBrowsePath) {
      choice = WALK_BROWSE;
    }
    if (choice != WALK_DRIVES) strPath = CopyScanPath(host);
  });
  if (!bRunning) return 0;

  if (choice != WALK_DRIVES) {
    ScanPath(session, strPath);
    // The flag goes only once its walk has run to its end.
    bRunning = session.ApplyOnDialog([&] {
      if (choice == WALK_DROP) {
        host.m_bDropPath = FALSE;
      } else {
        host.m_bBrowsePath = FALSE;
      }
    });
    if (!bRunning) return 0;
  } else {
    // For u'C' the root is "C:\". The boundary check comes before the drive test, so a stop is
    // noticed even across skipped letters.
    for (Char16 cDrive = u'B'; cDrive <= u'Z'; ++cDrive) {
      if (!session.AtBoundary()) return 0;
      const Char16 szRoot[] = {cDrive, u':', u'\\', 0};
      int nKind = services.pfnGetDriveType(szRoot);
      if (nKind == DRIVE_KIND_NO_ROOT_DIR || nKind == DRIVE_KIND_CDROM) continue;
      ScanPath(session, szRoot);
    }
  }

  if (!session.AtBoundary()) return 0;
  String16 strSummary;
  bRunning = session.FinishOnDialog([&] {
    state.bIdle = TRUE;
    host.RestoreScanButtons();
    host.SetStatusText(u"扫描完成");
    // The text is fixed here because a new scan zeroes these counters.
    strSummary = FormatSummaryText(state.nFilesScanned.load(), state.nVirusFound.load());
  });
  if (!bRunning) return 0;
  std::pair<CScanHost*, const String16*> work{&host, &strSummary};
  host.CallOnDialogThread(ShowSummary, &work);
  return 0;
}

void PauseScanThread(ScanState& state) { state.control.RequestPause(); }

void ResumeScanThread(ScanState& state) { state.control.RequestResume(); }

void StopScanThread(ScanState& state) { state.control.RequestStop(); }
