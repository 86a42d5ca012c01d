// Throughput of the console scanner on a generated tree, against two
// baselines measured in the same run:
//   - the floor: a bare walk that opens, maps and unmaps every file;
//   - clamscan with the eleven code signatures as an .ndb database.
// Also the scanner's peak memory on a quarter of the tree and on all of it.
//
// usage: scan_bench [TREE_FOLDER]   (made on first use; default /tmp/tv-scan-bench)
#include <dirent.h>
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
#include <vector>

#include "platform/mapped_file.h"
#include "platform/text16.h"
#include "program/console/sample_image.h"
#include "program/detect/code_signatures.h"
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

// The floor: every file of the tree opened, mapped and unmapped. With
// bTouch, the first byte of each view is read as well: an unmap after a
// read must also flush the page from the processor's tables, which on some
// machines (virtual ones above all) is most of what a file check costs.
volatile uint8_t g_bSink;

long BareWalk(const std::string& folder, bool bTouch = false) {
  long nFiles = 0;
  DIR* pDir = ::opendir(folder.c_str());
  if (pDir == nullptr) return 0;
  while (struct dirent* pEntry = ::readdir(pDir)) {
    std::string name = pEntry->d_name;
    if (name == "." || name == "..") continue;
    std::string path = folder + "/" + name;
    if (pEntry->d_type == DT_DIR) {
      nFiles += BareWalk(path, bTouch);
      continue;
    }
    MappedFile file;
    if (file.Open(Utf8ToString16(path).c_str(), MAPSHARE_READ, 4000000) == MAPPED_OK && bTouch) {
      g_bSink = file.Data()[0];
    }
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

// Runs a program with its output in a file; wall time and peak memory.
RunResult Run(const std::vector<std::string>& args, const std::string& outPath) {
  RunResult result;
  auto t0 = std::chrono::steady_clock::now();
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

}  // namespace

int main(int argc, char** argv) {
  std::string root = argc > 1 ? argv[1] : "/tmp/tv-scan-bench";
  std::string scanner = TV_SCANNER_PATH;
  struct stat st;
  if (::stat((root + "/part0").c_str(), &st) != 0) {
    std::printf("making the tree in %s ...\n", root.c_str());
    int nWorms = MakeTree(root);
    std::printf("  %d files, %d worm images\n", BENCH_PARTS * BENCH_FOLDERS * BENCH_FILES, nWorms);
  }
  std::string tmp = root + ".out";

  // Warm the page cache, then alternate the two walks and keep the best.
  BareWalk(root);
  double dFloor = 1e9;
  double dTouch = 1e9;
  double dScan = 1e9;
  long nFiles = 0;
  RunResult scan;
  for (int i = 0; i < 3; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    nFiles = BareWalk(root);
    dFloor = std::min(dFloor, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    t0 = std::chrono::steady_clock::now();
    BareWalk(root, true);
    dTouch = std::min(dTouch, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    scan = Run({scanner, "--json", root}, tmp);
    dScan = std::min(dScan, scan.dSeconds);
  }
  std::set<std::string> found = ScannerDetections(scan.out);
  std::printf("files: %ld, scanner detections: %zu (exit %d)\n", nFiles, found.size(), scan.nExit);
  std::printf("floor (open+map+unmap): %8.0f files/s  (%.3f s)\n", nFiles / dFloor, dFloor);
  std::printf("floor, first byte read: %8.0f files/s  (%.3f s)\n", nFiles / dTouch, dTouch);
  std::printf("torvane-scan:           %8.0f files/s  (%.3f s)\n", nFiles / dScan, dScan);
  std::printf("scanner / floor:        %8.2f   (target >= 0.80)\n", dFloor / dScan);
  std::printf("scanner / read floor:   %8.2f\n", dTouch / dScan);

  // Peak memory: a quarter of the tree, the same quarter walked four times
  // (four times the files), and the whole tree. The peak belongs to the
  // one file in view at a time (pages of a large mapped image), not to the
  // number of files.
  std::string part0 = root + "/part0";
  RunResult quarter = Run({scanner, "--json", part0}, tmp);
  RunResult quarter4 = Run({scanner, "--json", part0, part0, part0, part0}, tmp);
  std::printf("peak memory: %ld KiB on a quarter, %ld KiB on it walked 4 times, %ld KiB on the whole tree\n",
              quarter.nPeakKb, quarter4.nPeakKb, scan.nPeakKb);

  // clamscan with the same signatures.
  std::string ndb = WriteNdb(root + ".ndb");
  RunResult clam = Run({"clamscan", "--no-summary", "--infected", "-r", "-d", ndb, root}, tmp);
  std::set<std::string> clamFound = ClamDetections(clam.out);
  std::printf("clamscan:               %8.0f files/s  (%.3f s, exit %d)\n", nFiles / clam.dSeconds,
              clam.dSeconds, clam.nExit);
  std::printf("clamscan / scanner:     %8.1fx  (target >= 30x)\n", clam.dSeconds / dScan);
  std::printf("same detections: %s (scanner %zu, clamscan %zu)\n", found == clamFound ? "yes" : "NO",
              found.size(), clamFound.size());
  std::remove(tmp.c_str());
  return found == clamFound ? 0 : 1;
}
