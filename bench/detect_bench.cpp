// Cost of one file check next to its floor: opening, mapping and unmapping
// the same file, measured in the same run. Then which pages of a file the
// check reads, counted in an instrumented view.
//
//   detect_bench [rounds]
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/mapped_file.h"
#include "program/detect/check_file.h"
#include "program/detect/check_image.h"
#include "program/detect/code_signatures.h"
#include "program/detect/pe_image_view.h"
#include "program/detect/test_pe_image.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One row of the timing table. nExpected is the answer that CheckFile, CheckFileByReads and
// CheckImage must all give for these bytes; main counts each mismatch in nWrong.
struct BenchFile {
  const char* pszName;
  std::vector<uint8_t> bytes;
  int nExpected;
};

TestImage CleanImage(size_t cb) {
  TestImageLayout layout;
  layout.cb = cb;
  return TestImage(layout);
}

// Takes a copy, so sorting leaves the caller's list in round order. The list must not be empty. An
// even count gives the upper of the two middle values: with 4 values, index 2 is the third
// smallest.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Nanoseconds per call of fn, over n calls.
template <class Fn>
double TimeEach(int n, Fn&& fn) {
  // The clock is read once before and once after the whole batch, so its own cost is spread over
  // the n calls.
  auto t0 = Clock::now();
  for (int i = 0; i < n; ++i) fn();
  return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / n;
}

// --- pages read by a check -------------------------------------------------

uint8_t* g_pbWatched = nullptr;
// The watched view lives in globals because a signal handler can be given no argument of its own.
size_t g_cbWatched = 0;
std::set<size_t>* g_pPagesRead = nullptr;
// PagesReadByCheck replaces this with the system's page size, so code that turns offsets into page
// numbers must run after it.
size_t g_cbPage = 4096;

// A read of a protected page lands here. The handler notes the page and makes it readable; on
// return the same read is tried again and succeeds, so later reads of that page cost no fault and
// are not noted again.
void OnFirstTouch(int, siginfo_t* pInfo, void*) {
  uintptr_t addr = reinterpret_cast<uintptr_t>(pInfo->si_addr);
  uintptr_t base = reinterpret_cast<uintptr_t>(g_pbWatched);
  // A fault outside the view is a real crash. Returning from it would repeat the same fault
  // without end, so the program stops.
  if (addr < base || addr - base >= g_cbWatched) std::abort();
  // With 4,096-byte pages, a touch at base + 9,000 gives page 2.
  size_t nPage = (addr - base) / g_cbPage;
  g_pPagesRead->insert(nPage);
  mprotect(g_pbWatched + nPage * g_cbPage, g_cbPage, PROT_READ);
}

// Runs the check on a copy of the image whose pages are unreadable until
// first touched; returns the pages touched.
std::set<size_t> PagesReadByCheck(const std::vector<uint8_t>& bytes, int* pnAnswer) {
  g_cbPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Rounded up to whole pages, since mprotect works on pages: 1,000 bytes become 4,096, and
  // 4,000,000 become 977 pages.
  g_cbWatched = (bytes.size() + g_cbPage - 1) / g_cbPage * g_cbPage;
  void* p = mmap(nullptr, g_cbWatched, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) std::abort();
  g_pbWatched = static_cast<uint8_t*>(p);
  std::memcpy(g_pbWatched, bytes.data(), bytes.size());
  // The protection comes after the copy, which would otherwise fault itself.
  mprotect(g_pbWatched, g_cbWatched, PROT_NONE);
  std::set<size_t> pages;
  g_pPagesRead = &pages;
  struct sigaction sa = {};
  struct sigaction saBefore;
  sa.sa_sigaction = OnFirstTouch;
  // Without SA_SIGINFO the handler would not receive the siginfo_t that holds the faulting
  // address.
  sa.sa_flags = SA_SIGINFO;
  sigaction(SIGSEGV, &sa, &saBefore);
  *pnAnswer = CheckImage(g_pbWatched, bytes.size());
  // The earlier handler goes back before the view is unmapped, so a later fault elsewhere is not
  // taken for a page touch.
  sigaction(SIGSEGV, &saBefore, nullptr);
  munmap(g_pbWatched, g_cbWatched);
  return pages;
}

// The pages a check may read: the DOS header, the NT headers, the section
// table, and the window of each signature the file reaches.
std::set<size_t> PagesAllowed(const std::vector<uint8_t>& bytes, const TestImageLayout& layout) {
  std::set<size_t> pages;
  // Adds the pages of a byte range, cut at the end of the file; a range that starts past the end
  // adds none. A 79-byte range at 8,190 covers pages 1 and 2.
  auto add = [&](uint64_t qwStart, uint64_t cb) {
    uint64_t qwEnd = std::min<uint64_t>(qwStart + cb, bytes.size());
    for (uint64_t q = qwStart; q < qwEnd; ++q) pages.insert(q / g_cbPage);
  };
  add(0, 64);
  // 24 bytes are the 4-byte PE signature and the 20-byte file header; the optional header follows
  // them.
  add(static_cast<uint32_t>(layout.nLfanew), 24 + uint64_t{layout.wOptionalSize});
  add(layout.SectionTableOffset(), 40 * uint64_t{layout.sections.size()});
  // A 64-byte pattern may start up to 15 bytes after its offset, so its window is 79 bytes long.
  for (const CodeSignature& signature : CODE_SIGNATURES) add(signature.dwOffset, 15 + 64);
  return pages;
}

// Calls per timed batch so that a batch takes about 10 ms.
template <class Fn>
int CallsPerBatch(Fn&& fn) {
  // Ten trial calls set the estimate. At 20,000 ns a call, 10e6 / 20,000 gives 500 calls; at 1,000
  // ns the 10,000 is cut to 5,000, a batch of about 5 ms. The floor of 1.0 keeps the division away
  // from zero.
  double dNs = TimeEach(10, fn);
  return std::clamp(static_cast<int>(10e6 / std::max(dNs, 1.0)), 10, 5000);
}

}  // namespace

int main(int argc, char** argv) {
  int nRounds = argc > 1 ? std::atoi(argv[1]) : 11;
  const BenchFile files[] = {
      {"non-PE, 1,000 bytes", std::vector<uint8_t>(1000, 'a'), -1},
      {"PE, 8 KiB, 3 windows", CleanImage(0x2000).Bytes(), -1},
      {"PE, 80 KiB, 11 windows", CleanImage(80 * 1024).Bytes(), -1},
      {"PE, 4,000,000 bytes", CleanImage(4000000).Bytes(), -1},
      {"worm, 4,000,000 bytes", WormImage(4000000, 2).Bytes(), 1},
  };

  std::printf("one check (CheckFile) against its floor, medians of %d rounds, microseconds:\n", nRounds);
  std::printf("  floor  = open, map, unmap the same file\n");
  std::printf("  +pages = the floor plus reading one byte of each page the check reads\n");
  std::printf("  memory = the same checks on the bytes already in memory (CheckImage)\n");
  std::printf("  reads  = the same checks reading just their bytes (CheckFileByReads, the console's)\n");
  std::printf("%-24s %6s %9s %9s %9s %8s %9s %9s %9s\n", "file", "pages", "floor", "+pages", "check",
              "/floor", "/+pages", "memory", "reads");
  // The process id keeps two runs at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("tv_detect_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  int nWrong = 0;
  for (const BenchFile& file : files) {
    fs::path path = dir / "image";
    // The temporary stream closes at the end of this statement, so the whole file is written
    // before the first check opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
    String16 path16 = path.u16string();
    const Char16* pszPath = path16.c_str();
    if (CheckFile(pszPath) != file.nExpected) ++nWrong;
    if (CheckFileByReads(pszPath) != file.nExpected) ++nWrong;
    int nAnswer = 0;
    std::set<size_t> pages = PagesReadByCheck(file.bytes, &nAnswer);
    if (nAnswer != file.nExpected) ++nWrong;

    // Every result goes through this volatile, so the optimizer cannot drop the timed calls as
    // unused.
    volatile int nSink = 0;
    // The mapping is local to the call, so its release is part of the measured time.
    auto floor = [&] {
      MappedFile mapped;
      nSink = nSink + mapped.Open(pszPath, MAPSHARE_READ, DETECT_MAX_FILE_SIZE);
    };
    auto floorPages = [&] {
      MappedFile mapped;
      nSink = nSink + mapped.Open(pszPath, MAPSHARE_READ, DETECT_MAX_FILE_SIZE);
      const volatile uint8_t* pb = mapped.Data();
      // Page numbers from the watched copy hold here too, as both views start at the file's first
      // byte.
      for (size_t n : pages) nSink = nSink + pb[n * g_cbPage];
    };
    auto check = [&] { nSink = nSink + CheckFile(pszPath); };
    auto memory = [&] { nSink = nSink + CheckImage(file.bytes.data(), file.bytes.size()); };
    auto reads = [&] { nSink = nSink + CheckFileByReads(pszPath); };
    // The calls that go through the file share one batch size; the in-memory check gets its own,
    // as it opens nothing.
    int nCalls = CallsPerBatch(check);
    int nMemoryCalls = CallsPerBatch(memory);
    std::vector<double> floors, floorsPages, checks, memories, readChecks;
    // The variants take turns within each round, so a change in machine load falls on all of them
    // rather than on one.
    for (int r = 0; r < nRounds; ++r) {
      floors.push_back(TimeEach(nCalls, floor));
      floorsPages.push_back(TimeEach(nCalls, floorPages));
      checks.push_back(TimeEach(nCalls, check));
      memories.push_back(TimeEach(nMemoryCalls, memory));
      readChecks.push_back(TimeEach(nCalls, reads));
    }
    // TimeEach gives nanoseconds; the table is in microseconds.
    double dFloor = Median(floors) / 1000, dPages = Median(floorsPages) / 1000;
    double dCheck = Median(checks) / 1000, dMemory = Median(memories) / 1000;
    double dReads = Median(readChecks) / 1000;
    std::printf("%-24s %6zu %9.2f %9.2f %9.2f %8.2f %9.2f %9.3f %9.2f\n", file.pszName, pages.size(), dFloor,
                dPages, dCheck, dCheck / dFloor, dCheck / dPages, dMemory, dReads);
    fs::remove(path);
  }
  fs::remove_all(dir);

  std::printf("\npages a check reads (instrumented view, each page counted on first touch)\n");
  for (size_t cb : {size_t{80 * 1024}, size_t{4000000}}) {
    TestImageLayout layout;
    layout.cb = cb;
    TestImage image(layout);
    int nAnswer = 0;
    std::set<size_t> read = PagesReadByCheck(image.Bytes(), &nAnswer);
    std::set<size_t> allowed = PagesAllowed(image.Bytes(), layout);
    // std::includes needs both ranges sorted, which std::set provides.
    bool bOnlyAllowed = std::includes(allowed.begin(), allowed.end(), read.begin(), read.end());
    std::printf("clean PE of %zu bytes (%zu pages): read %zu pages, %zu allowed, only allowed: %s; pages:",
                cb, (cb + g_cbPage - 1) / g_cbPage, read.size(), allowed.size(), bOnlyAllowed ? "yes" : "NO");
    for (size_t n : read) std::printf(" %zu", n);
    std::printf("\n");
    if (!bOnlyAllowed || nAnswer != -1) ++nWrong;
  }
  if (nWrong != 0) std::printf("WRONG ANSWERS OR PAGES: %d\n", nWrong);
  // A wrong answer or a page outside the allowed set makes the exit status 1, so a script can
  // notice it; the timings do not affect it.
  return nWrong == 0 ? 0 : 1;
}
