#include "platform/read_guard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/mapped_file.h"
#include "platform/read_guard_test_threads.h"

// A file cut short under its view faults on the pages past its new end.
TEST(ReadGuard, TruncatedMappingFaultIsCaught) {
  auto path = std::filesystem::temp_directory_path() / "tv_guard_truncate";
  std::string bytes(3 * 4096, 'x');
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  MappedFile file;
  ASSERT_EQ(file.Open(path.u16string().c_str(), MAPSHARE_READ, UINT64_MAX), MAPPED_OK);
  const volatile uint8_t* pb = file.Data();

  unsigned sum = 0;
  EXPECT_TRUE(GuardedRead(file.Data(), file.Size(), [&] { sum += pb[0] + pb[8191]; }));
  EXPECT_EQ(sum, 2u * 'x');

  ASSERT_EQ(truncate(path.c_str(), 100), 0);
  bool reachedEnd = false;
  EXPECT_FALSE(GuardedRead(file.Data(), file.Size(), [&] {
    sum += pb[8191];
    reachedEnd = true;
  }));
  EXPECT_FALSE(reachedEnd);
  // The first page still holds data, and a second fault is caught as well.
  EXPECT_TRUE(GuardedRead(file.Data(), file.Size(), [&] { sum += pb[10]; }));
  EXPECT_FALSE(GuardedRead(file.Data(), file.Size(), [&] { sum += pb[4096]; }));
  // The inner guard of a nested pair answers.
  bool outer = GuardedRead(file.Data(), file.Size(), [&] {
    EXPECT_FALSE(GuardedRead(file.Data() + 4096, 4096, [&] { sum += pb[5000]; }));
  });
  EXPECT_TRUE(outer);
  file.Close();
  std::filesystem::remove(path);
}

namespace {

// A mapped file of three pages, cut to 100 bytes under its view: the first
// page reads, the other two fault.
class CutFile {
 public:
  explicit CutFile(const char* pszName) : m_path(std::filesystem::temp_directory_path() / pszName) {
    std::string bytes(3 * 4096, 'x');
    std::ofstream(m_path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    m_bMapped = m_file.Open(m_path.u16string().c_str(), MAPSHARE_READ, UINT64_MAX) == MAPPED_OK;
    m_bCut = truncate(m_path.c_str(), 100) == 0;
  }
  ~CutFile() {
    m_file.Close();
    std::filesystem::remove(m_path);
  }
  bool Ready() const { return m_bMapped && m_bCut; }
  const uint8_t* Data() const { return m_file.Data(); }
  size_t Size() const { return static_cast<size_t>(m_file.Size()); }
  const char* Path() const { return m_path.c_str(); }

 private:
  std::filesystem::path m_path;
  MappedFile m_file;
  bool m_bMapped = false;
  bool m_bCut = false;
};

struct sigaction CurrentBusAction() {
  struct sigaction sa = {};
  sigaction(SIGBUS, nullptr, &sa);
  return sa;
}

// The caller's own SIGBUS handler: it mends the fault by giving the cut
// file its length back, so the faulting read runs again and succeeds.
int g_fdMend = -1;
volatile sig_atomic_t g_nMended = 0;
void MendPlain(int) {
  g_nMended = g_nMended + 1;
  if (ftruncate(g_fdMend, 3 * 4096) != 0) _exit(3);
}
void MendWithInfo(int nSignal, siginfo_t*, void*) { MendPlain(nSignal); }

}  // namespace

TEST(ReadGuard, ThreadsFaultingAtOnceEachGetTheirAnswer) {
  CutFile file("tv_guard_threads");
  ASSERT_TRUE(file.Ready());
  ExpectFaultsCaughtOnThreads(file.Data(), file.Size(), 4096, 'x');
}

// The guard's handler is there only while a guard runs; the action in place
// before comes back, and faults outside every guard's range go to it.
// Rows: the caller's handler takes plain or SA_SIGINFO arguments.
TEST(ReadGuard, CallersBusHandlerIsKeptAndReachedForOtherFaults) {
  for (bool bInfo : {false, true}) {
    SCOPED_TRACE(bInfo ? "SA_SIGINFO handler" : "plain handler");
    CutFile guarded("tv_guard_chain_a");
    CutFile other("tv_guard_chain_b");
    ASSERT_TRUE(guarded.Ready() && other.Ready());
    struct sigaction saMine = {};
    if (bInfo) {
      saMine.sa_sigaction = MendWithInfo;
      saMine.sa_flags = SA_SIGINFO;
    } else {
      saMine.sa_handler = MendPlain;
    }
    sigemptyset(&saMine.sa_mask);
    struct sigaction saOriginal = {};
    ASSERT_EQ(sigaction(SIGBUS, &saMine, &saOriginal), 0);

    // Installed after this handler, the guard still catches its own faults.
    const volatile uint8_t* pGuarded = guarded.Data();
    const volatile uint8_t* pOther = other.Data();
    EXPECT_FALSE(GuardedRead(guarded.Data(), guarded.Size(), [&] { (void)pGuarded[5000]; }));
    // A fault outside the guard's range, inside a guard: the caller's
    // handler mends it and the read completes.
    g_fdMend = open(other.Path(), O_RDWR);
    ASSERT_GE(g_fdMend, 0);
    g_nMended = 0;
    uint8_t b = 0;
    EXPECT_TRUE(GuardedRead(guarded.Data(), guarded.Size(), [&] { b = pOther[5000]; }));
    EXPECT_EQ(static_cast<int>(g_nMended), 1);
    EXPECT_EQ(b, 0);  // the mended part of the file reads as zeros
    close(g_fdMend);

    struct sigaction saAfter = CurrentBusAction();
    if (bInfo) {
      EXPECT_EQ(saAfter.sa_sigaction, &MendWithInfo);
    } else {
      EXPECT_EQ(saAfter.sa_handler, &MendPlain);
    }
    ASSERT_EQ(sigaction(SIGBUS, &saOriginal, nullptr), 0);
  }
}

TEST(ReadGuard, NoHandlerLeftWhenNoGuardRuns) {
  CutFile file("tv_guard_left");
  ASSERT_TRUE(file.Ready());
  struct sigaction saBefore = CurrentBusAction();
  const volatile uint8_t* p = file.Data();
  EXPECT_FALSE(GuardedRead(file.Data(), file.Size(), [&] { (void)p[4096]; }));
  EXPECT_TRUE(GuardedRead(file.Data(), file.Size(), [&] { (void)p[0]; }));
  struct sigaction saAfter = CurrentBusAction();
  EXPECT_EQ(saAfter.sa_handler, saBefore.sa_handler);
  EXPECT_EQ(saAfter.sa_flags & SA_SIGINFO, saBefore.sa_flags & SA_SIGINFO);
  // And after a library's unload asks for it, even from inside a guard.
  EXPECT_TRUE(GuardedRead(file.Data(), file.Size(), [&] { RemoveReadGuardHandler(); }));
  EXPECT_EQ(CurrentBusAction().sa_handler, saBefore.sa_handler);
}
