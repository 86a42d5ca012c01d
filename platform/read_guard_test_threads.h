// Shared by the OS-specific read guard tests: threads that take read faults
// at the same moment each get their own guard's answer. Each OS test
// supplies a range whose first page reads and whose later pages fault.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/read_guard.h"

// pb[0] reads as bReadable; pb[cbPage] and beyond, up to cb, fault.
inline void ExpectFaultsCaughtOnThreads(const uint8_t* pb, size_t cb, size_t cbPage,
                                        uint8_t bReadable) {
  constexpr int kThreads = 2;
  constexpr int kRounds = 2000;
  // A plain spinning gate: mingw's std::barrier waits through libstdc++'s
  // portable atomic wait, which is not what this test is about.
  std::atomic<int> nArrived{0};
  std::atomic<int> nCaught{0}, nRead{0}, nWrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const volatile uint8_t* p = pb;
      nArrived += 1;
      while (nArrived.load() < kThreads) std::this_thread::yield();
      for (int i = 0; i < kRounds; ++i) {
        bool bPastFault = false;
        // Each thread faults on its own page, the other thread's guard open
        // at the same time.
        if (!GuardedRead(pb, cb, [&] {
              (void)p[cbPage * (1 + t) + static_cast<size_t>(i) % cbPage];
              bPastFault = true;
            })) {
          nCaught += 1;
        }
        if (bPastFault) nWrong += 1;
        uint8_t b = 0;
        bool bInnerAnswered = false;
        // Nested: the inner guard answers its fault, the outer read goes on.
        if (GuardedRead(pb, cb, [&] {
              bInnerAnswered = !GuardedRead(pb + cbPage, cb - cbPage, [&] { (void)p[cb - 1]; });
              b = p[0];
            }) && bInnerAnswered && b == bReadable) {
          nRead += 1;
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(nCaught.load(), kThreads * kRounds);
  EXPECT_EQ(nRead.load(), kThreads * kRounds);
  EXPECT_EQ(nWrong.load(), 0);
}
