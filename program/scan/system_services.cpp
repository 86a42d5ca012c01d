// The scan's services on the real system: the detector, the machine's
// processes and drives.
#include "platform/drive_type.h"
#include "program/detect/check_file.h"
#include "program/scan/scan_thread.h"

ScanServices SystemScanServices() {
  return ScanServices{CheckFile, &SystemProcessSource(), GetDriveKind};
}

BOOL StartScanThread(CScanHost* pDlg) {
  return StartScanThread(g_scanState, pDlg, SystemScanServices());
}
