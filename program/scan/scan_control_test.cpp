#include "program/scan/scan_control.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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
