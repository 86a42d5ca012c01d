#include "program/scan/scan_control.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(ScanControl, StopRetiresTheTicketAndNewScansGetFreshOnes) {
  CScanControl control;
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
  CScanControl control;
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
