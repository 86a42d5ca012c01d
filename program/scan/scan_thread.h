// The scan thread: the sweep, then the dropped or browsed path or every
// drive from B: to Z:, then the end-of-scan steps in the dialog. And the
// requests through which the dialog pauses, continues and stops it.
#pragma once

#include <cstdint>

#include "platform/bool32.h"
#include "platform/process_source.h"
#include "program/scan/scan_session.h"

class CScanHost;
struct ScanState;

// What a scan calls outside itself; the program uses SystemScanServices().
struct ScanServices {
  CheckFileFn pfnCheckFile;
  ProcessSource* pProcesses;
  // A DRIVE_KIND_* of platform/drive_type.h for a root such as u"C:\\".
  int (*pfnGetDriveType)(const Char16* pszRoot);
};
ScanServices SystemScanServices();

// Makes pDlg the dialog the scan reports to, sets nFilesScanned and
// nVirusFound to 0, releases an earlier thread's handle, takes a new ticket
// (which retires any earlier scan) and starts ScanThreadProc. TRUE when the
// thread runs; hThread and dwThreadId describe it.
BOOL StartScanThread(CScanHost* pDlg);
BOOL StartScanThread(ScanState& state, CScanHost* pDlg, const ScanServices& services);

// The scan thread's procedure. Its parameter is a record made by
// StartScanThread (the dialog, the ticket, the services) that it frees;
// the path it walks is the dialog's m_szScanPath. Answers 0.
uint32_t ScanThreadProc(void* pParam);

// Requests from the dialog's thread. Pause and continue set bPaused and let
// the thread hold at, or go on from, its next item boundary. Stop clears
// bPaused and retires the scan at once: when it returns, nothing more of
// that scan reaches the dialog, ScanState or the log. It does not wait for
// the thread to end (the thread ends at its next item boundary; wait on
// hThread for that).
void PauseScanThread(ScanState& state = g_scanState);
void ResumeScanThread(ScanState& state = g_scanState);
void StopScanThread(ScanState& state = g_scanState);
