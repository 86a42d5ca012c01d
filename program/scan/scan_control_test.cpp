#include "program/scan/scan_control.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "program/scan/recording_host.h"
#include "program/scan/scan_session.h"
#include "program/scan/scan_thread.h"

TEST(ScanControl, StopRetiresTheTicketAndNewScansGetFreshOnes) {
  std::atomic<BOOL> bPaused{FALSE};
  CScanControl control(bPaused);
  EXPECT_FALSE(control.IsCurrent(0));
  uint32_t nFirst = control.BeginScan();
  EXPECT_TRUE(control.IsCurrent(nFirst));
  int nRuns = 0;
  EXPECT_TRUE(control.Apply(nFirst, [&] { ++nRuns; }));
  control.RequestStop();
  EXPECT_FALSE(control.Apply(nFirst, [&] { ++nRuns; }));
  EXPECT_FALSE(control.WaitAtBoundary(nFirst));
  uint32_t nSecond = control.BeginScan();
  EXPECT_NE(nFirst, nSecond);
  EXPECT_FALSE(control.IsCurrent(nFirst));
  EXPECT_TRUE(control.ApplyAndFinish(nSecond, [&] { ++nRuns; }));
  EXPECT_FALSE(control.IsCurrent(nSecond));  // a finished scan is retired too
  EXPECT_EQ(nRuns, 2);
}

TEST(ScanControl, PausedThreadWaitsUntilResumedOrStopped) {
  std::atomic<BOOL> bPaused{FALSE};
  CScanControl control(bPaused);
  uint32_t nTicket = control.BeginScan();
  control.RequestPause();
  std::atomic<int> nState{0};  // 0 waiting, 1 went on, 2 told to stop
  std::thread thread([&] { nState = control.WaitAtBoundary(nTicket) ? 1 : 2; });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(nState.load(), 0);
  control.RequestResume();
  thread.join();
  EXPECT_EQ(nState.load(), 1);

  control.RequestPause();
  nState = 0;
  std::thread stopped([&] { nState = control.WaitAtBoundary(nTicket) ? 1 : 2; });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(nState.load(), 0);
  control.RequestStop();
  stopped.join();
  EXPECT_EQ(nState.load(), 2);
}

// The pause the dialog reads is the one the scan thread obeys: every request
// leaves the flag as the thread at its boundary sees it.
TEST(ScanControl, ThePauseFlagFollowsEveryRequest) {
  std::atomic<BOOL> bPaused{FALSE};
  CScanControl control(bPaused);
  uint32_t nTicket = control.BeginScan();
  struct Step {
    const char* pszName;
    void (CScanControl::*pfnRequest)();
    BOOL bPausedAfter;
  };
  const Step steps[] = {
      {"pause", &CScanControl::RequestPause, TRUE},
      {"resume", &CScanControl::RequestResume, FALSE},
      {"pause again", &CScanControl::RequestPause, TRUE},
      {"stop", &CScanControl::RequestStop, FALSE},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.pszName);
    (control.*step.pfnRequest)();
    EXPECT_EQ(bPaused.load(), step.bPausedAfter);
  }
  control.RequestPause();  // no scan runs: the next one still begins unpaused
  EXPECT_EQ(bPaused.load(), TRUE);
  EXPECT_NE(control.BeginScan(), nTicket);
  EXPECT_EQ(bPaused.load(), FALSE);
}

namespace {

// A host whose posted work waits until the test runs it, as a dialog's
// queue holds a posted message until the dialog's thread gets to it.
class CPostQueueHost : public CRecordingHost {
 public:
  using CRecordingHost::CRecordingHost;
  void PostToDialogThread(void (*pfnWork)(void*), void* pContext) override {
    m_posted.emplace_back(pfnWork, pContext);
  }
  size_t PostedCount() const { return m_posted.size(); }
  void RunPosted() {
    auto posted = std::move(m_posted);
    m_posted.clear();
    for (auto& work : posted) work.first(work.second);
  }
  // The calls recorded since the last look.
  std::vector<std::string> NewCalls() {
    auto calls = Calls();
    std::vector<std::string> fresh(calls.begin() + static_cast<std::ptrdiff_t>(m_nSeen), calls.end());
    m_nSeen = calls.size();
    return fresh;
  }

 private:
  std::vector<std::pair<void (*)(void*), void*>> m_posted;
  size_t m_nSeen = 0;
};

int CleanCheck(const Char16*) { return 0; }

}  // namespace

// Entries reach the dialog without the scan waiting for it: the latest one
// (with the counters refresh owed before it) is shown when the dialog's
// thread gets to it, a call that waits shows it first, and nothing
// published by a stopped scan is shown.
TEST(ScanSession, EntriesArePublishedWithoutWaitingAndAStopDropsThem) {
  ScanState state;
  CPostQueueHost host(state);
  CScanSession session(state, host, state.control.BeginScan(), CleanCheck);
  const std::string strCounters = "counters 扫描0个文件.发现0个病毒.删除0个病毒";

  ASSERT_TRUE(session.ShowItem(u"a"));
  session.RefreshCounters();
  ASSERT_TRUE(session.ShowItem(u"b"));  // replaces a: the dialog is asked once
  EXPECT_EQ(host.PostedCount(), 1u);
  EXPECT_TRUE(host.NewCalls().empty());
  host.RunPosted();
  EXPECT_EQ(host.NewCalls(), (std::vector<std::string>{strCounters, "item b"}));

  ASSERT_TRUE(session.ShowItem(u"c"));
  ASSERT_TRUE(session.ApplyOnDialog([&] { host.AddDetectionRow(u"c", u"/c"); }));
  EXPECT_EQ(host.NewCalls(), (std::vector<std::string>{"item c", "row c | /c"}));
  host.RunPosted();  // the slot was shown already
  EXPECT_TRUE(host.NewCalls().empty());

  ASSERT_TRUE(session.ShowItem(u"d"));
  StopScanThread(state);
  host.RunPosted();
  EXPECT_TRUE(host.NewCalls().empty());
  EXPECT_FALSE(session.ShowItem(u"e"));
  EXPECT_EQ(host.PostedCount(), 0u);

  // A new scan asks afresh, even when a request of the old one was lost.
  CScanSession next(state, host, state.control.BeginScan(), CleanCheck);
  ASSERT_TRUE(next.ShowItem(u"f"));
  EXPECT_EQ(host.PostedCount(), 1u);
  host.RunPosted();
  EXPECT_EQ(host.NewCalls(), (std::vector<std::string>{"item f"}));
}
