#include "program/scan/process_sweep.h"

#include <vector>

#include "program/scan/dir_walk.h"
#include "program/scan/scan_session.h"

namespace {

// Entries of the snapshot passed over before the first one examined.
constexpr size_t SWEEP_SKIPPED_ENTRIES = 5;
constexpr uint32_t SWEEP_KILL_WAIT_MS = 100;

}  // namespace

String16 ImageFileName(const String16& strImagePath) {
  size_t nSep = strImagePath.find_last_of(u"\\/");
  if (nSep != String16::npos) return strImagePath.substr(nSep + 1);
  if (strImagePath.size() >= 2 && strImagePath[1] == u':') return strImagePath.substr(2);
  return strImagePath;
}

String16 MakeProcessListName(const String16& strImagePath) {
  return ImageFileName(strImagePath) + u"(病毒进程)";
}

void SweepProcesses(CScanSession& session, ProcessSource& source) {
  if (!source.EnableDebugPrivilege()) return;
  std::vector<uint32_t> ids;
  if (!source.TakeSnapshot(ids)) return;

  ScanState& state = session.State();
  CScanHost& host = session.Host();
  for (size_t i = 0; i < ids.size(); ++i) {
    if (!session.AtBoundary()) return;
    if (i < SWEEP_SKIPPED_ENTRIES) continue;
    String16 strImage;
    if (!source.ReadImagePath(ids[i], strImage) || strImage.empty()) continue;
    String16 strFileName = ImageFileName(strImage);
    String16 strListName = MakeProcessListName(strImage);

    // Counted, then shown, in one call with the refresh the process before
    // left owed (which therefore still shows the count before this one).
    bool bShown = session.ApplyOnDialog([&] {
      state.nFilesScanned.fetch_add(1);
      host.SetCurrentItemText(strImage.c_str());
    });
    if (!bShown) return;
    bool bRunning = session.Apply([&] {
      state.strItemName = strListName;
      state.strItemPath = strImage;
    });
    if (!bRunning) return;

    if (session.CheckFile(strImage.c_str()) == 1) {
      if (session.IsStopped()) return;  // a stopped scan ends nothing more
      BOOL bKilled = source.KillProcess(ids[i]);
      source.Sleep(SWEEP_KILL_WAIT_MS);
      // The termination line claims an ended process; when ending it
      // failed, the detection is logged as the walk logs a file.
      String16 strText = bKilled ? u"结束病毒进程:" + strFileName : FormatDetectionText(strImage);
      // Count, row and log line land together or, after a stop, not at all.
      bool bReported = session.CountDetection([&] {
        host.AddDetectionRow(strListName.c_str(), strImage.c_str());
        state.hLog.WriteLine(strText.c_str());
      });
      if (!bReported) return;
    }
    session.RefreshCounters();
  }
  session.ShowOwedCounters();
}
