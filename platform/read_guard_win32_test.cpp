#include "platform/read_guard.h"

#include <gtest/gtest.h>

#include "platform/win32_api.h"

// Reserved but uncommitted pages fault on access the way a view of a failing
// file does; the same handler path turns the fault into a false answer.
TEST(ReadGuard, FaultInsideRangeIsCaught) {
  const size_t cb = 3 * 4096;
  auto* pb = static_cast<uint8_t*>(VirtualAlloc(nullptr, cb, MEM_RESERVE, PAGE_NOACCESS));
  ASSERT_NE(pb, nullptr);
  ASSERT_NE(VirtualAlloc(pb, 4096, MEM_COMMIT, PAGE_READWRITE), nullptr);
  pb[0] = 7;
  const volatile uint8_t* p = pb;

  unsigned sum = 0;
  EXPECT_TRUE(GuardedRead(pb, cb, [&] { sum += p[0]; }));
  EXPECT_EQ(sum, 7u);
  bool reachedEnd = false;
  EXPECT_FALSE(GuardedRead(pb, cb, [&] {
    sum += p[5000];
    reachedEnd = true;
  }));
  EXPECT_FALSE(reachedEnd);
  EXPECT_FALSE(GuardedRead(pb, cb, [&] { sum += p[9000]; }));
  bool outer = GuardedRead(pb, cb, [&] {
    EXPECT_FALSE(GuardedRead(pb + 4096, 4096, [&] { sum += p[4097]; }));
  });
  EXPECT_TRUE(outer);
  VirtualFree(pb, 0, MEM_RELEASE);
}
