#include "platform/scoped_handle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A handle kind whose "none" is 0 and whose releases are recorded.
std::vector<int> g_closed;
struct CountedTraits {
  using Type = int;
  static Type Invalid() { return 0; }
  static void Close(Type h) { g_closed.push_back(h); }
};
using CountedHandle = ScopedHandle<CountedTraits>;

class ScopedHandleTest : public testing::Test {
 protected:
  void SetUp() override { g_closed.clear(); }
};

TEST_F(ScopedHandleTest, ReleasesEachValidHandleOnceAndNeverTheInvalidOne) {
  {
    CountedHandle none;
    CountedHandle explicitNone(0);
    CountedHandle seven(7);
    EXPECT_FALSE(none.IsValid());
    EXPECT_FALSE(explicitNone.IsValid());
    EXPECT_TRUE(seven.IsValid());
    EXPECT_EQ(seven.Get(), 7);
  }
  EXPECT_EQ(g_closed, std::vector<int>{7});
}

TEST_F(ScopedHandleTest, ResetReleaseAndMoveHandOwnershipOn) {
  CountedHandle h(1);
  h.Reset(2);  // 1 released, 2 held
  EXPECT_EQ(g_closed, std::vector<int>{1});
  EXPECT_EQ(h.Release(), 2);  // given up, not released
  EXPECT_FALSE(h.IsValid());
  h.Reset();
  EXPECT_EQ(g_closed, std::vector<int>{1});

  CountedHandle a(3);
  CountedHandle b(std::move(a));
  EXPECT_FALSE(a.IsValid());
  EXPECT_EQ(b.Get(), 3);
  CountedHandle c(4);
  c = std::move(b);  // 4 released, 3 moves on
  EXPECT_EQ(g_closed, (std::vector<int>{1, 4}));
  EXPECT_EQ(c.Get(), 3);
  CountedHandle& same = c;  // through a reference: the compiler would refuse c = std::move(c)
  c = std::move(same);  // self-move keeps the handle
  EXPECT_EQ(c.Get(), 3);
  c.Reset();
  EXPECT_EQ(g_closed, (std::vector<int>{1, 4, 3}));
}

}  // namespace
