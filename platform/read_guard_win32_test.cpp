#include "platform/read_guard.h"

#include <gtest/gtest.h>

#include "platform/read_guard_test_threads.h"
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

namespace {

// Three reserved pages, the first committed and holding 7: the later two
// fault on access.
class ReservedPages {
 public:
  ReservedPages() {
    m_pb = static_cast<uint8_t*>(VirtualAlloc(nullptr, 3 * 4096, MEM_RESERVE, PAGE_NOACCESS));
    if (m_pb != nullptr && VirtualAlloc(m_pb, 4096, MEM_COMMIT, PAGE_READWRITE) != nullptr) {
      m_pb[0] = 7;
      m_bReady = true;
    }
  }
  ~ReservedPages() {
    if (m_pb != nullptr) VirtualFree(m_pb, 0, MEM_RELEASE);
  }
  bool Ready() const { return m_bReady; }
  uint8_t* Data() const { return m_pb; }

 private:
  uint8_t* m_pb = nullptr;
  bool m_bReady = false;
};

// The caller's own handler, registered last: it commits the faulting page
// so the read runs again and succeeds.
uint8_t* g_pbMend = nullptr;
int g_nMended = 0;
LONG CALLBACK MendViolation(EXCEPTION_POINTERS* pInfo) {
  const EXCEPTION_RECORD* pRecord = pInfo->ExceptionRecord;
  if (pRecord->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || pRecord->NumberParameters < 2) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  auto* pbAt = reinterpret_cast<uint8_t*>(pRecord->ExceptionInformation[1]);
  if (pbAt < g_pbMend || pbAt >= g_pbMend + 3 * 4096) return EXCEPTION_CONTINUE_SEARCH;
  if (VirtualAlloc(pbAt, 1, MEM_COMMIT, PAGE_READWRITE) == nullptr) return EXCEPTION_CONTINUE_SEARCH;
  ++g_nMended;
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

TEST(ReadGuard, ThreadsFaultingAtOnceEachGetTheirAnswer) {
  ReservedPages pages;
  ASSERT_TRUE(pages.Ready());
  ExpectFaultsCaughtOnThreads(pages.Data(), 3 * 4096, 4096, 7);
}

// A fault outside the guard's range, taken inside a guard, goes on to the
// caller's own handler, which mends it; the guard answers true.
TEST(ReadGuard, OtherFaultsReachTheCallersHandler) {
  ReservedPages guarded;
  ReservedPages other;
  ASSERT_TRUE(guarded.Ready() && other.Ready());
  g_pbMend = other.Data();
  g_nMended = 0;
  PVOID hMine = AddVectoredExceptionHandler(0, MendViolation);
  ASSERT_NE(hMine, nullptr);
  const volatile uint8_t* pGuarded = guarded.Data();
  const volatile uint8_t* pOther = other.Data();
  EXPECT_FALSE(GuardedRead(guarded.Data(), 3 * 4096, [&] { (void)pGuarded[5000]; }));
  EXPECT_EQ(g_nMended, 0);
  uint8_t b = 1;
  EXPECT_TRUE(GuardedRead(guarded.Data(), 3 * 4096, [&] { b = pOther[5000]; }));
  EXPECT_EQ(g_nMended, 1);
  EXPECT_EQ(b, 0);
  RemoveVectoredExceptionHandler(hMine);
}
