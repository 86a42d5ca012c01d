// Throughput of the console scanner on a generated tree, against baselines
// measured in the same run, each a whole process as the scanner is:
//   - the read floor: this program run as "scan_bench --floor-read TREE", a
//     bare walk that opens every file, reads the bytes the scanner reads
//     (its first block of 1,024 bytes; in an image, the 79-byte window at
//     each code signature's offset) and closes it; against the scanner with one job;
//   - the scanner with two jobs against one, on the warm tree, next to two
//     read floors run at once over the two halves of the tree against one
//     read floor over all of it: what this machine gives two workers; and
//     the same two halves read by two threads of one process, as the
//     scanner's checkers are (here they get less than two processes do;
//     a table of open files per thread, tried, did not change that);
//   - the mapped floor, which maps each file and touches the same pages (the
//     dialog's way to check a file), beside the read floor;
//   - clamscan with the eleven code signatures as an .ndb database, and
//     yara -p 2 with the same eleven strings at the same offsets
//     (bench/scan_signatures.yar), against the scanner's default run.
// Also the scanner's peak memory on a quarter of the tree and on all of it.
// The machine's load average is printed with the figures: other work on a
// shared machine takes cores from the parallel run first.
//
// usage: scan_bench [TREE_FOLDER]   (made on first use; default /tmp/tv-scan-bench)
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/mapped_file.h"
#include "platform/text16.h"
#include "program/detect/code_signatures.h"
#include "samples/sample_image.h"
#include "program/scan/worm_name.h"

namespace {

constexpr int BENCH_PARTS = 4;          // quarters of the tree
constexpr int BENCH_FOLDERS = 50;       // per quarter
constexpr int BENCH_FILES = 101;        // per folder: 4 x 50 x 101 = 20,200 files
constexpr uint32_t BENCH_BIG = 3999744; // near the detector's 4,000,000-byte limit

uint32_t g_nSeed = 12345;
uint32_t Rand() {
  g_nSeed = g_nSeed * 1664525u + 1013904223u;
  return g_nSeed >> 8;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The tree: mostly small clean images and other files, one worm image in
// fifty (every signature, some shifted), a few images near 4,000,000 bytes.
int MakeTree(const std::string& root) {
  int nWorms = 0;
  ::mkdir(root.c_str(), 0755);
  for (int p = 0; p < BENCH_PARTS; ++p) {
    std::string part = root + "/part" + std::to_string(p);
    ::mkdir(part.c_str(), 0755);
    for (int d = 0; d < BENCH_FOLDERS; ++d) {
      std::string folder = part + "/dir" + std::to_string(d);
      ::mkdir(folder.c_str(), 0755);
      for (int f = 0; f < BENCH_FILES; ++f) {
        std::string path = folder + "/f" + std::to_string(f);
        uint32_t r = Rand() % 100;
        if (d == 7 && f < 2) {
          WriteFile(path + ".exe", BuildSampleImage(f == 0 ? -1 : static_cast<int>(Rand() % 11), BENCH_BIG));
          nWorms += f == 0 ? 0 : 1;
        } else if (r < 2) {
          WriteFile(path + ".exe", BuildSampleImage(static_cast<int>(Rand() % 11), 0, Rand() % 16));
          ++nWorms;
        } else if (r < 60) {
          WriteFile(path + ".dll", BuildSampleImage(-1, 1024 + Rand() % 16384));
        } else if (r < 85) {
          std::string text;
          while (text.size() < 500 + Rand() % 4000) text += "some ordinary text of a document\n";
          WriteFile(path + ".txt", std::vector<uint8_t>(text.begin(), text.end()));
        } else {
          std::vector<uint8_t> bytes(200 + Rand() % 30000);
          for (auto& b : bytes) b = static_cast<uint8_t>(Rand());
          WriteFile(path + ".bin", bytes);
        }
      }
    }
  }
  return nWorms;
}

// The floor: every file of the tree opened, mapped and unmapped, and the
// pages the scanner reads touched: the first one (headers), and in an image
// ("MZ") the page at each code signature's offset inside the file. An unmap
// after a read must also flush the pages from the processor's tables, which
// on virtual machines above all is most of what a file check costs.
volatile uint8_t g_bSink;

// The pages the scanner reads of a file: the first, and in an image each
// code signature's.
template <class Fn>
uint8_t TouchScannerPages(uint64_t cbFile, uint8_t bFirst, uint8_t bSecond, Fn&& fnByteAt) {
  uint8_t bSum = bFirst;
  if (cbFile >= 2 && bFirst == 'M' && bSecond == 'Z') {
    for (const CodeSignature& signature : CODE_SIGNATURES) {
      if (signature.dwOffset < cbFile) bSum = static_cast<uint8_t>(bSum + fnByteAt(signature.dwOffset));
    }
  }
  return bSum;
}

void TouchMapped(const std::string& path) {
  MappedFile file;
  if (file.Open(Utf8ToString16(path).c_str(), MAPSHARE_READ, 4000000) != MAPPED_OK) return;
  const uint8_t* pb = file.Data();
  g_bSink = TouchScannerPages(file.Size(), pb[0], file.Size() >= 2 ? pb[1] : 0,
                              [&](uint32_t dwOffset) { return pb[dwOffset]; });
}

void TouchRead(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (::fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size <= 4000000) {
    uint8_t rgbBlock[1024];  // the scanner's first block (program/detect/file_pages.h)
    size_t cbBlock = std::min<size_t>(sizeof rgbBlock, static_cast<size_t>(st.st_size));
    if (::pread(fd, rgbBlock, cbBlock, 0) >= 2) {
      g_bSink = TouchScannerPages(static_cast<uint64_t>(st.st_size), rgbBlock[0], rgbBlock[1],
                                  [&](uint32_t dwOffset) {
                                    uint8_t rgbWindow[79];
                                    return ::pread(fd, rgbWindow, sizeof rgbWindow, dwOffset) > 0 ? rgbWindow[0]
                                                                                                 : uint8_t{0};
                                  });
    }
  }
  ::close(fd);
}

long BareWalk(const std::string& folder, void (*pfnTouch)(const std::string&)) {
  long nFiles = 0;
  DIR* pDir = ::opendir(folder.c_str());
  if (pDir == nullptr) return 0;
  while (struct dirent* pEntry = ::readdir(pDir)) {
    std::string name = pEntry->d_name;
    if (name == "." || name == "..") continue;
    std::string path = folder + "/" + name;
    if (pEntry->d_type == DT_DIR) {
      nFiles += BareWalk(path, pfnTouch);
      continue;
    }
    pfnTouch(path);
    ++nFiles;
  }
  ::closedir(pDir);
  return nFiles;
}

struct RunResult {
  double dSeconds = 0;
  long nPeakKb = 0;
  std::string out;
  int nExit = -1;
};

pid_t Start(const std::vector<std::string>& args, const std::string& outPath) {
  std::fflush(stdout);
  pid_t pid = ::fork();
  if (pid == 0) {
    FILE* pOut = std::freopen(outPath.c_str(), "w", stdout);
    if (pOut == nullptr) _exit(127);
    if (std::freopen("/dev/null", "w", stderr) == nullptr) _exit(127);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Runs a program with its output in a file; wall time and peak memory.
RunResult Run(const std::vector<std::string>& args, const std::string& outPath) {
  RunResult result;
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = Start(args, outPath);
  int status = 0;
  struct rusage usage = {};
  ::wait4(pid, &status, 0, &usage);
  result.dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  result.nPeakKb = usage.ru_maxrss;
  result.nExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(outPath);
  std::stringstream ss;
  ss << in.rdbuf();
  result.out = ss.str();
  return result;
}

// Detected paths from the scanner's JSON lines.
std::set<std::string> ScannerDetections(const std::string& out) {
  std::set<std::string> paths;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    const std::string key = "{\"event\":\"detection\",\"path\":\"";
    if (line.rfind(key, 0) != 0) continue;
    size_t end = line.find("\",\"name\"");
    paths.insert(line.substr(key.size(), end - key.size()));  // the tree's names need no escapes
  }
  return paths;
}

// Detected paths from clamscan's "path: Name.UNOFFICIAL FOUND" lines.
std::set<std::string> ClamDetections(const std::string& out) {
  std::set<std::string> paths;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.size() < 6 || line.compare(line.size() - 6, 6, " FOUND") != 0) continue;
    size_t colon = line.rfind(": ");
    paths.insert(line.substr(0, colon));
  }
  return paths;
}

// Detected paths from yara's "RULE path" lines.
std::set<std::string> YaraDetections(const std::string& out) {
  std::set<std::string> paths;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    size_t space = line.find(' ');
    if (space != std::string::npos) paths.insert(line.substr(space + 1));
  }
  return paths;
}

// Whether the rule file holds each signature's bytes and offsets as the
// detector's table gives them.
bool YaraRulesMatchTheTable(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  for (size_t i = 0; i < CODE_SIGNATURE_COUNT; ++i) {
    const CodeSignature& sig = CODE_SIGNATURES[i];
    std::string id = "$s" + std::to_string(i + 1);
    std::string bytes = id + " = {";
    for (size_t j = 0; j < CODE_SIGNATURE_SIZE; ++j) {
      char szHex[4];
      std::snprintf(szHex, sizeof szHex, " %02X", sig.rgbPattern[j]);
      bytes += szHex;
    }
    bytes += " }";
    std::string place = id + " in (" + std::to_string(sig.dwOffset) + ".." + std::to_string(sig.dwOffset + 15) + ")";
    if (text.find(bytes) == std::string::npos || text.find(place) == std::string::npos) return false;
  }
  return true;
}

std::string WriteNdb(const std::string& path) {
  std::ofstream out(path);
  for (size_t i = 0; i < CODE_SIGNATURE_COUNT; ++i) {
    const CodeSignature& sig = CODE_SIGNATURES[i];
    char szHex[129];
    for (size_t j = 0; j < CODE_SIGNATURE_SIZE; ++j) std::snprintf(szHex + 2 * j, 3, "%02X", sig.rgbPattern[j]);
    out << String16ToUtf8(WORM_NAME) << "." << (i + 1) << ":1:" << sig.dwOffset << ",15:" << szHex << "\n";
  }
  return path;
}


std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// The median of several runs: on a shared machine a single best run says
// more about the neighbours' pauses than about the program.
struct Runs {
  std::vector<double> seconds;
  RunResult last;
  void Add(const RunResult& run) {
    seconds.push_back(run.dSeconds);
    last = run;
  }
  double Median() const {
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }
  double Best() const { return *std::min_element(seconds.begin(), seconds.end()); }
};

// Two programs at once; the wall time until both have ended.
double RunTogether(const std::vector<std::string>& first, const std::vector<std::string>& second,
                   const std::string& outPath) {
  auto t0 = std::chrono::steady_clock::now();
  pid_t pidFirst = Start(first, outPath + ".1");
  pid_t pidSecond = Start(second, outPath + ".2");
  ::waitpid(pidFirst, nullptr, 0);
  ::waitpid(pidSecond, nullptr, 0);
  std::remove((outPath + ".1").c_str());
  std::remove((outPath + ".2").c_str());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  // --floor / --floor-read FOLDER...: the baseline walk, mapping or reading.
  if (argc >= 3 && (std::string(argv[1]) == "--floor" || std::string(argv[1]) == "--floor-read")) {
    auto pfnTouch = std::string(argv[1]) == "--floor" ? TouchMapped : TouchRead;
    long nFiles = 0;
    for (int i = 2; i < argc; ++i) nFiles += BareWalk(argv[i], pfnTouch);
    std::printf("%ld\n", nFiles);
    return 0;
  }
  // --floor-read-threads FOLDER...: the read floor over the first half of
  // the folders on one thread and the rest on another, in this one process.
  if (argc >= 3 && std::string(argv[1]) == "--floor-read-threads") {
    long nFirst = 0, nSecond = 0;
    int nSplit = 2 + (argc - 2) / 2;
    std::thread first([&] {
      for (int i = 2; i < nSplit; ++i) nFirst += BareWalk(argv[i], TouchRead);
    });
    for (int i = nSplit; i < argc; ++i) nSecond += BareWalk(argv[i], TouchRead);
    first.join();
    std::printf("%ld\n", nFirst + nSecond);
    return 0;
  }
  std::string root = argc > 1 ? argv[1] : "/tmp/tv-scan-bench";
  std::string self = argv[0];
  std::string scanner = TV_SCANNER_PATH;
  struct stat st;
  if (::stat((root + "/part0").c_str(), &st) != 0) {
    std::printf("making the tree in %s ...\n", root.c_str());
    int nWorms = MakeTree(root);
    std::printf("  %d files, %d worm images\n", BENCH_PARTS * BENCH_FOLDERS * BENCH_FILES, nWorms);
  }
  std::string tmp = root + ".out";
  std::printf("load average before: %s (%u processors)\n", LoadAverage().c_str(),
              static_cast<unsigned>(::sysconf(_SC_NPROCESSORS_ONLN)));

  // Warm the page cache, then take turns; the medians are compared.
  Run({self, "--floor", root}, tmp);
  Runs floor, floorRead, floorHalves, floorThreads, one, two, deflt;
  std::vector<std::string> firstHalf = {self, "--floor-read"}, secondHalf = {self, "--floor-read"};
  for (int p = 0; p < BENCH_PARTS; ++p) {
    (p < BENCH_PARTS / 2 ? firstHalf : secondHalf).push_back(root + "/part" + std::to_string(p));
  }
  std::vector<std::string> threadHalves = {self, "--floor-read-threads"};
  for (int p = 0; p < BENCH_PARTS; ++p) threadHalves.push_back(root + "/part" + std::to_string(p));
  for (int i = 0; i < 9; ++i) {
    floor.Add(Run({self, "--floor", root}, tmp));
    floorThreads.Add(Run(threadHalves, tmp));
    floorRead.Add(Run({self, "--floor-read", root}, tmp));
    RunResult halves;
    halves.dSeconds = RunTogether(firstHalf, secondHalf, tmp);
    floorHalves.Add(halves);
    one.Add(Run({scanner, "--json", "--jobs", "1", root}, tmp));
    two.Add(Run({scanner, "--json", "--jobs", "2", root}, tmp));
    deflt.Add(Run({scanner, "--json", root}, tmp));
  }
  long nFiles = std::atol(floorRead.last.out.c_str());
  std::set<std::string> found = ScannerDetections(deflt.last.out);
  bool bSame = ScannerDetections(one.last.out) == found && ScannerDetections(two.last.out) == found;
  std::printf("files: %ld, scanner detections: %zu (exit %d), the same for 1, 2 and default jobs: %s\n", nFiles,
              found.size(), deflt.last.nExit, bSame ? "yes" : "NO");
  std::printf("median of %zu runs each (best in brackets):\n", one.seconds.size());
  auto show = [&](const char* pszName, const Runs& runs) {
    std::printf("%-52s %8.0f files/s  (%.3f s; best %.3f s)\n", pszName, nFiles / runs.Median(), runs.Median(),
                runs.Best());
  };
  show("read floor (open, read the scanner's bytes, close):", floorRead);
  show("two read floors at once, one per half of the tree:", floorHalves);
  show("the same halves on two threads of one process:", floorThreads);
  show("mapped floor (open, map, touch those pages, unmap):", floor);
  show("torvane-scan --jobs 1:", one);
  show("torvane-scan --jobs 2:", two);
  show("torvane-scan (default):", deflt);
  std::printf("one job / read floor:     %8.2f   (target >= 0.80; best/best %.2f)\n",
              floorRead.Median() / one.Median(), floorRead.Best() / one.Best());
  std::printf("two jobs / one job:       %8.2fx  (target >= 1.6x on two cores; best/best %.2fx)\n",
              one.Median() / two.Median(), one.Best() / two.Best());
  std::printf("two read floors / one:    %8.2fx  (what this machine gives two workers at once)\n",
              floorRead.Median() / floorHalves.Median());
  std::printf("two floor threads / one:  %8.2fx  (what it gives two threads of one process)\n",
              floorRead.Median() / floorThreads.Median());
  std::printf("mapped floor / read floor:%8.2fx  (what a mapping costs here over reads)\n",
              floor.Median() / floorRead.Median());

  // Peak memory: a quarter of the tree, the same quarter walked four times
  // (four times the files), and the whole tree. The peak belongs to the
  // files in view at a time (pages of a large mapped image per job), not to
  // the number of files.
  std::string part0 = root + "/part0";
  RunResult quarter = Run({scanner, "--json", part0}, tmp);
  RunResult quarter4 = Run({scanner, "--json", part0, part0, part0, part0}, tmp);
  std::printf("peak memory: %ld KiB on a quarter, %ld KiB on it walked 4 times, %ld KiB on the whole tree\n",
              quarter.nPeakKb, quarter4.nPeakKb, deflt.last.nPeakKb);

  // clamscan and yara with the same signatures, against the scanner's
  // default run.
  std::string ndb = WriteNdb(root + ".ndb");
  RunResult clam = Run({"clamscan", "--no-summary", "--infected", "-r", "-d", ndb, root}, tmp);
  std::set<std::string> clamFound = ClamDetections(clam.out);
  std::printf("clamscan:                 %8.0f files/s  (%.3f s, exit %d)\n", nFiles / clam.dSeconds,
              clam.dSeconds, clam.nExit);
  std::printf("clamscan / default run:   %8.1fx  (target >= 20x)\n", clam.dSeconds / deflt.Median());
  std::printf("same detections: %s (scanner %zu, clamscan %zu)\n", found == clamFound ? "yes" : "NO",
              found.size(), clamFound.size());
  bool bRulesMatch = YaraRulesMatchTheTable(TV_YARA_RULES);
  RunResult yara = Run({"yara", "-p", "2", "-r", TV_YARA_RULES, root}, tmp);
  std::set<std::string> yaraFound = YaraDetections(yara.out);
  std::printf("yara -p 2:                %8.0f files/s  (%.3f s, exit %d; rules match the table: %s)\n",
              nFiles / yara.dSeconds, yara.dSeconds, yara.nExit, bRulesMatch ? "yes" : "NO");
  std::printf("yara -p 2 / default run:  %8.1fx  (target >= 10x)\n", yara.dSeconds / deflt.Median());
  std::printf("same detections: %s (scanner %zu, yara %zu)\n", found == yaraFound ? "yes" : "NO", found.size(),
              yaraFound.size());
  std::printf("load average after: %s\n", LoadAverage().c_str());
  std::remove(tmp.c_str());
  return found == clamFound && found == yaraFound && bRulesMatch && bSame ? 0 : 1;
}
