#include "program/scan/scan_control.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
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

// The console's walk makes one effect after another on its own thread; a
// stop asked for from another thread meanwhile must not wait behind them.
TEST(ScanControl, AStopIsNotQueuedBehindABusyThreadsEffects) {
  std::atomic<BOOL> bPaused{FALSE};
  CScanControl control(bPaused);
  uint32_t nTicket = control.BeginScan();
  std::thread stopper;
  std::future<bool> effect, finish;
  std::future<CScanControl::BoundaryAnswer> boundary;
  bool bAnsweredAtOnce = false;
  EXPECT_TRUE(control.Apply(nTicket, [&] {
    // Asked for while this effect holds the lock: the scan's next effects
    // and its boundary answer as stopped without waiting for the lock.
    stopper = std::thread([&] { control.RequestStop(); });
    while (!control.StopRequested()) std::this_thread::yield();
    effect = std::async(std::launch::async, [&] { return control.Apply(nTicket, [] {}); });
    finish = std::async(std::launch::async, [&] { return control.ApplyAndFinish(nTicket, [] {}); });
    boundary = std::async(std::launch::async, [&] { return control.PassBoundary(nTicket, true); });
    EXPECT_FALSE(control.IsCurrent(nTicket));  // the ticket is not yet retired, but answers as stopped
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bAnsweredAtOnce = effect.wait_until(deadline) == std::future_status::ready &&
                      finish.wait_until(deadline) == std::future_status::ready &&
                      boundary.wait_until(deadline) == std::future_status::ready;
  }));
  EXPECT_TRUE(bAnsweredAtOnce);
  EXPECT_FALSE(effect.get());
  EXPECT_FALSE(finish.get());
  EXPECT_EQ(boundary.get(), CScanControl::BOUNDARY_STOP);
  stopper.join();
  EXPECT_FALSE(control.StopRequested());
  EXPECT_FALSE(control.IsCurrent(nTicket));
  // A scan begun after the stop has returned is not touched by it.
  uint32_t nNext = control.BeginScan();
  EXPECT_TRUE(control.Apply(nNext, [] {}));
  EXPECT_EQ(control.PassBoundary(nNext, true), CScanControl::BOUNDARY_GO);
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
