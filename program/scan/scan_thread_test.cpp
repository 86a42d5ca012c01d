#include "program/scan/scan_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "platform/drive_type.h"
#include "program/detect/check_file.h"
#include "program/scan/dir_walk.h"
#include "program/scan/process_sweep.h"
#include "program/scan/recording_host.h"
#include "program/scan/scan_session.h"
#include "program/scan/scan_test_tree.h"

namespace {

using namespace std::chrono_literals;

// A dialog stand-in with a thread of its own, as the real one has: work
// from the scan thread waits in a queue until the test's thread, playing
// the dialog's thread, runs it in Pump.
class CQueuedHost : public CRecordingHost {
 public:
  explicit CQueuedHost(const ScanState& state)
      : CRecordingHost(state), m_owner(std::this_thread::get_id()) {}

  void CallOnDialogThread(void (*pfnWork)(void*), void* pContext) override {
    if (std::this_thread::get_id() == m_owner) {
      pfnWork(pContext);
      return;
    }
    bool bDone = false;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_queue.push_back(Work{pfnWork, pContext, &bDone});
    m_cv.notify_all();
    m_cv.wait(lock, [&] { return bDone; });
  }

  // Runs queued work until pred() holds; false after the timeout.
  bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout = 10s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      // One call at a time: the scan thread queues its next call as soon as
      // one returns, so draining the queue could run a whole scan past the
      // moment pred() became true.
      while (RunOne()) {
        if (pred()) return true;
      }
      if (pred()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::unique_lock<std::mutex> lock(m_mutex);
      m_cv.wait_for(lock, 2ms, [&] { return !m_queue.empty(); });
    }
  }

  // Waits, without running anything, until the scan thread is inside a
  // call to the dialog.
  bool WaitForPendingCall(std::chrono::milliseconds timeout = 10s) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, timeout, [&] { return !m_queue.empty(); });
  }

  size_t CallCount() const { return Calls().size(); }
  // Calls from the scan thread run so far.
  size_t RunCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nRun;
  }

 private:
  struct Work {
    void (*pfnWork)(void*);
    void* pContext;
    bool* pbDone;
  };

  // Runs the oldest queued call; false when none waits.
  bool RunOne() {
    Work work;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_queue.empty()) return false;
      work = m_queue.front();
      m_queue.pop_front();
    }
    work.pfnWork(work.pContext);
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_nRun;
    *work.pbDone = true;
    m_cv.notify_all();
    return true;
  }

  std::thread::id m_owner;
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::deque<Work> m_queue;
  size_t m_nRun = 0;
};

// Processes for the sweep: five system ones, then what a test adds.
class ListedProcesses : public ProcessSource {
 public:
  std::vector<String16> images = {u"s1", u"s2", u"s3", u"s4", u"s5"};
  BOOL EnableDebugPrivilege() override { return TRUE; }
  bool TakeSnapshot(std::vector<uint32_t>& ids) override {
    ids.clear();
    for (uint32_t i = 0; i < images.size(); ++i) ids.push_back(i);
    return true;
  }
  bool ReadImagePath(uint32_t id, String16& strPath) override {
    strPath = images[id];
    return true;
  }
  BOOL KillProcess(uint32_t) override { return TRUE; }
  void Sleep(uint32_t) override {}
};

// Drive types: every letter is missing but those a test names.
std::mutex g_driveMutex;
std::string g_driveQueries;
int RecordingDriveType(const Char16* pszRoot) {
  std::lock_guard<std::mutex> lock(g_driveMutex);
  g_driveQueries += static_cast<char>(pszRoot[0]);
  return pszRoot[0] == u'E' ? DRIVE_KIND_CDROM : DRIVE_KIND_NO_ROOT_DIR;
}

// A file check that holds the scan thread inside it until released.
struct HeldCheck {
  std::mutex mutex;
  std::condition_variable cv;
  bool bEntered = false;
  bool bReleased = false;
};
HeldCheck* g_pHeld = nullptr;
int HoldingCheck(const Char16* pszPath) {
  {
    std::unique_lock<std::mutex> lock(g_pHeld->mutex);
    g_pHeld->bEntered = true;
    g_pHeld->cv.notify_all();
    g_pHeld->cv.wait(lock, [] { return g_pHeld->bReleased; });
  }
  return CheckFile(pszPath);
}

class ScanThreadFixture : public testing::Test {
 protected:
  ScanThreadFixture() : m_host(m_state) {}
  ~ScanThreadFixture() override {
    // No thread outlives its test.
    if (m_state.hThread.IsValid()) {
      StopScanThread(m_state);
      m_host.PumpUntil([&] { return WaitForThread(m_state.hThread.Get(), 0); });
    }
  }

  void SetPath(const String16& str, BOOL bDrop, BOOL bBrowse) {
    std::copy(str.begin(), str.end(), m_host.m_szScanPath);
    m_host.m_szScanPath[str.size()] = 0;
    m_host.m_bDropPath = bDrop;
    m_host.m_bBrowsePath = bBrowse;
  }

  bool Start(CheckFileFn pfnCheck = CheckFile) {
    m_state.bIdle = FALSE;
    return StartScanThread(m_state, &m_host, ScanServices{pfnCheck, &m_processes, RecordingDriveType}) ==
           TRUE;
  }

  bool PumpToEnd() {
    return m_host.PumpUntil([&] { return WaitForThread(m_state.hThread.Get(), 0); });
  }

  CTestTree m_tree;
  ScanState m_state;
  CQueuedHost m_host;
  ListedProcesses m_processes;
};

TEST_F(ScanThreadFixture, SweepsThenWalksTheDroppedPathThenEnds) {
  m_tree.Worm("w.exe");
  m_tree.Clean("c.exe");
  m_processes.images.push_back(m_tree.Path("w.exe"));  // a worm process, sixth entry
  SetPath(m_tree.Path(), TRUE, TRUE);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(PumpToEnd());

  auto calls = m_host.Calls();
  std::string worm = m_tree.Utf8("w.exe");
  ASSERT_GE(calls.size(), 8u);
  // The sweep comes first.
  EXPECT_EQ(calls[0], "item " + worm);
  EXPECT_EQ(calls[1], "row w.exe(病毒进程) | " + worm);
  EXPECT_EQ(calls[2], "counters 扫描1个文件.发现1个病毒.删除0个病毒");
  // The walk's detection of the same file counts again; the end closes it.
  std::vector<std::string> tail(calls.end() - 3, calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "buttons restored", "status 扫描完成",
                      "summary 完成！共扫描文件3个，发现病毒2个。 | 扫描完成"}));
  EXPECT_EQ(m_state.bIdle.load(), TRUE);
  // The dropped path was used and cleared; the browsed one waits.
  EXPECT_EQ(m_host.m_bDropPath, FALSE);
  EXPECT_EQ(m_host.m_bBrowsePath, TRUE);
}

TEST_F(ScanThreadFixture, WithoutAPathWalksDrivesBToZ) {
  {
    std::lock_guard<std::mutex> lock(g_driveMutex);
    g_driveQueries.clear();
  }
  SetPath(u"", FALSE, FALSE);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(PumpToEnd());
  std::lock_guard<std::mutex> lock(g_driveMutex);
  EXPECT_EQ(g_driveQueries, "BCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(m_host.Calls().back(), "summary 完成！共扫描文件0个，发现病毒0个。 | 扫描完成");
}

// The stop rule, three ways: nothing of a stopped scan arrives afterwards.
TEST_F(ScanThreadFixture, StopWhileTheThreadWaitsInsideAReportingCall) {
  for (int i = 0; i < 20; ++i) m_tree.Worm("w" + std::to_string(i) + ".exe");
  SetPath(m_tree.Path(), FALSE, TRUE);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(m_host.PumpUntil([&] { return m_state.nVirusFound.load() >= 3; }));
  ASSERT_TRUE(m_host.WaitForPendingCall());  // the thread is inside a call now
  StopScanThread(m_state);
  size_t nCalls = m_host.CallCount();
  int32_t nScanned = m_state.nFilesScanned.load();
  int32_t nFound = m_state.nVirusFound.load();
  ASSERT_TRUE(PumpToEnd());
  EXPECT_EQ(m_host.CallCount(), nCalls);
  EXPECT_EQ(m_state.nFilesScanned.load(), nScanned);
  EXPECT_EQ(m_state.nVirusFound.load(), nFound);
  EXPECT_EQ(m_host.m_bBrowsePath, TRUE);  // a stopped walk leaves its path for next time
  EXPECT_EQ(m_state.bIdle.load(), FALSE);  // no end steps from the thread
}

TEST_F(ScanThreadFixture, PauseHoldsTheThreadThenStopEndsIt) {
  for (int i = 0; i < 20; ++i) m_tree.Clean("c" + std::to_string(i) + ".exe");
  SetPath(m_tree.Path(), FALSE, TRUE);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(m_host.PumpUntil([&] { return m_state.nFilesScanned.load() >= 2; }));
  PauseScanThread(m_state);
  // Let the thread reach its boundary, then nothing more may happen.
  m_host.PumpUntil([] { return false; }, 100ms);
  size_t nCalls = m_host.CallCount();
  m_host.PumpUntil([] { return false; }, 200ms);
  EXPECT_EQ(m_host.CallCount(), nCalls);
  // The held scan shows the counts of everything it has done.
  auto calls = m_host.Calls();
  auto it = std::find_if(calls.rbegin(), calls.rend(), [](const std::string& call) {
    return call.rfind("counters ", 0) == 0;
  });
  ASSERT_NE(it, calls.rend());
  EXPECT_EQ(*it, "counters " + String16ToUtf8(FormatCountersText(m_state)));
  EXPECT_FALSE(WaitForThread(m_state.hThread.Get(), 0));
  StopScanThread(m_state);
  EXPECT_EQ(m_state.bPaused.load(), FALSE);
  ASSERT_TRUE(PumpToEnd());
  EXPECT_EQ(m_host.CallCount(), nCalls);
}

TEST_F(ScanThreadFixture, PauseThenResumeFinishesTheScan) {
  for (int i = 0; i < 10; ++i) m_tree.Clean("c" + std::to_string(i) + ".exe");
  SetPath(m_tree.Path(), TRUE, FALSE);
  ASSERT_TRUE(Start());
  PauseScanThread(m_state);
  m_host.PumpUntil([] { return false; }, 50ms);
  ResumeScanThread(m_state);
  ASSERT_TRUE(PumpToEnd());
  EXPECT_EQ(m_host.Calls().back(), "summary 完成！共扫描文件10个，发现病毒0个。 | 扫描完成");
}

TEST_F(ScanThreadFixture, StopThenImmediateStartDropsTheOldThreadsLastCheck) {
  HeldCheck held;
  g_pHeld = &held;
  m_tree.Worm("old/held.exe");
  m_tree.Worm("new/found.exe");
  SetPath(m_tree.Path("old"), TRUE, FALSE);
  ASSERT_TRUE(Start(HoldingCheck));
  ASSERT_TRUE(m_host.PumpUntil([&] {
    std::lock_guard<std::mutex> lock(held.mutex);
    return held.bEntered;
  }));
  // The old thread is inside its file check: stop it and start anew.
  StopScanThread(m_state);
  ScopedThread hOld(m_state.hThread.Release());  // kept here, to wait for it below
  size_t nBefore = m_host.CallCount();
  SetPath(m_tree.Path("new"), TRUE, FALSE);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(PumpToEnd());
  // Now let the old check finish: it found the worm, and that must be lost.
  {
    std::lock_guard<std::mutex> lock(held.mutex);
    held.bReleased = true;
    held.cv.notify_all();
  }
  ASSERT_TRUE(m_host.PumpUntil([&] { return WaitForThread(hOld.Get(), 0); }));
  hOld.Reset();
  g_pHeld = nullptr;

  auto calls = m_host.Calls();
  for (size_t i = nBefore; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].find("held.exe"), std::string::npos) << calls[i];
  }
  EXPECT_EQ(m_state.nVirusFound.load(), 1);
  EXPECT_EQ(calls.back(), "summary 完成！共扫描文件1个，发现病毒1个。 | 扫描完成");
}

// ---- One detection, one effect ---------------------------------------------

// A tree and a worm process whose detections the stop tables cut into.
void MakeDetectionTree(CTestTree& tree, ListedProcesses& processes) {
  tree.Worm("w1.exe");
  tree.Clean("c1.exe");
  tree.Worm("sub/w2.exe", 3);
  tree.Clean("sub/c2.exe");
  tree.Worm("sub/w3.exe", 7);
  processes.images.push_back(tree.Path("w1.exe"));
}

size_t CountLogLines(const std::filesystem::path& folder) {
  size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t i = all.find("\r\n"); i != std::string::npos; i = all.find("\r\n", i + 2)) ++n;
  }
  return n;
}

// Each detection whole: as many counted as listed and as logged. Answers
// the number of rows.
size_t ExpectDetectionsWhole(const ScanState& state, const CRecordingHost& host, const CTestTree& logs) {
  std::vector<std::string> calls = host.Calls();
  size_t nRows = static_cast<size_t>(
      std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("row ", 0) == 0; }));
  EXPECT_EQ(static_cast<size_t>(state.nVirusFound.load()), nRows);
  EXPECT_EQ(CountLogLines(logs.Root()), nRows);
  return nRows;
}

// The dialog's host: the stop is handled on the dialog's thread while the
// scan thread waits there with its k-th call, for every k from the first
// call to the last. Whatever the moment, the counters, the rows and the log
// agree: a detection is all there or not at all.
TEST(StopMoments, DialogStopAtEveryCallLeavesCountRowsAndLogAlike) {
  size_t nCallsInAll = 0;
  for (size_t k = 0;; ++k) {
    SCOPED_TRACE("stop with call " + std::to_string(k) + " waiting");
    CTestTree tree;
    CTestTree logs;
    ListedProcesses processes;
    MakeDetectionTree(tree, processes);
    ScanState state;
    state.hLog.Open(logs.Root16(), GetUtcDateTime());
    CQueuedHost host(state);
    String16 strPath = tree.Path();
    std::copy(strPath.begin(), strPath.end(), host.m_szScanPath);
    host.m_bDropPath = TRUE;
    state.bIdle = FALSE;
    ASSERT_EQ(StartScanThread(state, &host, ScanServices{CheckFile, &processes, RecordingDriveType}), TRUE);
    ASSERT_TRUE(host.PumpUntil([&] { return host.RunCount() >= k || WaitForThread(state.hThread.Get(), 0); }));
    bool bStopped = host.WaitForPendingCall(2s);
    if (bStopped) StopScanThread(state);
    ASSERT_TRUE(host.PumpUntil([&] { return WaitForThread(state.hThread.Get(), 0); }));
    state.hThread.Reset();
    state.hLog.Close();

    size_t nRows = ExpectDetectionsWhole(state, host, logs);
    if (!bStopped) {
      // Ran to its end: the sweep's and the walk's detections all came.
      EXPECT_EQ(nRows, 4u);
      nCallsInAll = host.RunCount();
      break;
    }
  }
  EXPECT_GT(nCallsInAll, 10u);  // the table went through the whole scan
}

// The console's host runs every call at once on the scan thread, and the
// stop (Ctrl+C) comes from another thread: here while the scan thread is
// held at a chosen place, just before a call takes effect or inside a
// row, for each call and each row of the scan.
enum HoldPlace { HOLD_BEFORE_CALL, HOLD_IN_ROW };

class CHoldingHost : public CRecordingHost {
 public:
  CHoldingHost(const ScanState& state, HoldPlace place, int nAt)
      : CRecordingHost(state), m_place(place), m_nAt(nAt) {}

  void CallOnDialogThread(void (*pfnWork)(void*), void* pContext) override {
    if (m_place == HOLD_BEFORE_CALL && m_nCalls++ == m_nAt) Hold();
    pfnWork(pContext);
  }
  int AddDetectionRow(const Char16* pszName, const Char16* pszPath) override {
    int nRow = CRecordingHost::AddDetectionRow(pszName, pszPath);
    if (m_place == HOLD_IN_ROW && m_nRows++ == m_nAt) Hold();
    return nRow;
  }

  // Waits until the scan thread is held; false when it ended first.
  bool WaitHeld(const std::function<bool()>& ended) {
    std::unique_lock<std::mutex> lock(m_holdMutex);
    while (!m_bHeld) {
      if (ended()) return false;
      m_cv.wait_for(lock, 2ms);
    }
    return true;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(m_holdMutex);
    m_bReleased = true;
    m_cv.notify_all();
  }

 private:
  void Hold() {
    std::unique_lock<std::mutex> lock(m_holdMutex);
    m_bHeld = true;
    m_cv.notify_all();
    m_cv.wait(lock, [&] { return m_bReleased; });
  }

  HoldPlace m_place;
  int m_nAt;
  int m_nCalls = 0;  // scan thread only
  int m_nRows = 0;
  std::mutex m_holdMutex;
  std::condition_variable m_cv;
  bool m_bHeld = false;
  bool m_bReleased = false;
};

TEST(StopMoments, ConsoleStopFromAnotherThreadLeavesCountRowsAndLogAlike) {
  for (HoldPlace place : {HOLD_BEFORE_CALL, HOLD_IN_ROW}) {
    for (int nAt = 0;; ++nAt) {
      SCOPED_TRACE(std::string(place == HOLD_IN_ROW ? "in row " : "before call ") + std::to_string(nAt));
      CTestTree tree;
      CTestTree logs;
      ListedProcesses processes;
      MakeDetectionTree(tree, processes);
      ScanState state;
      state.hLog.Open(logs.Root16(), GetUtcDateTime());
      CHoldingHost host(state, place, nAt);
      std::atomic<bool> bEnded{false};
      std::thread scan([&] {
        CScanSession session(state, host, state.control.BeginScan(), CheckFile);
        SweepProcesses(session, processes);
        ScanPath(session, tree.Path());
        bEnded = true;
      });
      bool bHeld = host.WaitHeld([&] { return bEnded.load(); });
      std::thread stopper;
      std::atomic<bool> bStopDone{false};
      if (bHeld) {
        stopper = std::thread([&] {
          state.control.RequestStop();
          bStopDone = true;
        });
        // Let the stop reach the lock (or wait on it) before the scan goes on.
        while (!state.control.StopRequested() && !bStopDone.load()) std::this_thread::yield();
      }
      host.Release();
      scan.join();
      if (stopper.joinable()) stopper.join();
      state.hLog.Close();

      size_t nRows = ExpectDetectionsWhole(state, host, logs);
      if (!bHeld) {
        EXPECT_EQ(nRows, 4u);
        break;
      }
    }
  }
}

}  // namespace
