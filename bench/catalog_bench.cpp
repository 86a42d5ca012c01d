// One catalog lookup against a folder of 2,000 generated catalogs (tens of
// KB to a few MB), the file listed last and not listed at all, against a
// bare forward read of the same files.
//
//   catalog_bench [data folder]   (default /tmp/tv-catalog-bench)
//
// The catalogs are made on the first run and kept in the data folder; the
// run points TV_SYSTEM_DIR at it. Times are the best of the repeats, with
// the files in the page cache (a first read warms it).
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/dir_listing.h"
#include "sign/result_codes.h"
#include "sign/verify/catalog_builder.h"
#include "sign/verify/catalog_search.h"
#include "sign/verify/own_route.h"

namespace fs = std::filesystem;

namespace {

constexpr int CATALOG_COUNT = 2000;
constexpr int REPEATS = 5;

// Mostly small catalogs, some large, a few of several MB.
size_t CatalogSize(int i, std::mt19937* pRng) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double u = unit(*pRng);
  if (i % 100 == 7) return size_t(1e6 + u * 3e6);
  if (i % 10 == 3) return size_t(1e5 + u * 9e5);
  return size_t(2e4 + u * 8e4);
}

void WriteBytes(const fs::path& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

// The catalog files in the order the search meets them.
std::vector<fs::path> ListingOrder(const fs::path& folder) {
  std::vector<fs::path> paths;
  CDirListing listing;
  const String16 pattern = (folder / "*.*").u16string();
  if (!listing.Open(pattern.c_str())) return paths;
  while (listing.Next()) {
    const String16 name = listing.Name();
    if (!listing.IsDirectory() && name.size() > 4 && name.substr(name.size() - 4) == u".cat") {
      paths.push_back(folder / fs::path(name));
    }
  }
  return paths;
}

double Seconds(const std::function<void()>& fn) {
  const auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Best(const std::function<void()>& fn) {
  double best = 1e30;
  for (int i = 0; i < REPEATS; ++i) best = std::min(best, Seconds(fn));
  return best;
}

uint64_t ReadAll(const std::vector<fs::path>& paths) {
  static std::vector<char> buffer(1 << 20);
  uint64_t cbTotal = 0;
  for (const fs::path& path : paths) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) continue;
    ssize_t cb;
    while ((cb = ::read(fd, buffer.data(), buffer.size())) > 0) cbTotal += uint64_t(cb);
    ::close(fd);
  }
  return cbTotal;
}

// Maps each file and touches one byte per page: the least a walk of the
// mapped bytes can cost. With MAP_POPULATE the pages are mapped in one go
// instead of one fault at a time, which shows what the faults cost.
uint64_t TouchAll(const std::vector<fs::path>& paths, int nExtraFlags) {
  uint64_t nSum = 0;
  const long cbPage = sysconf(_SC_PAGESIZE);
  for (const fs::path& path : paths) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) continue;
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
      void* pv = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED | nExtraFlags, fd, 0);
      if (pv != MAP_FAILED) {
        const auto* pb = static_cast<const volatile uint8_t*>(pv);
        for (off_t i = 0; i < st.st_size; i += cbPage) nSum += pb[i];
        ::munmap(pv, size_t(st.st_size));
      }
    }
    ::close(fd);
  }
  return nSum;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path data = argc > 1 ? fs::path(argv[1]) : fs::path("/tmp/tv-catalog-bench");
  const fs::path system = data / "system32";
  const fs::path folder = system / "CatRoot" / "{F750E6C3-38EE-11D1-85E5-00C04FC295EE}";
  const fs::path listedFile = data / "listed.txt";
  const fs::path otherFile = data / "other.txt";
  const fs::path ready = data / "ready-v1";

  const Bytes listedText = {'l', 'i', 's', 't', 'e', 'd', '\n'};
  const Bytes otherText = {'o', 't', 'h', 'e', 'r', '\n'};
  if (!fs::exists(ready)) {
    std::printf("generating %d catalogs in %s ...\n", CATALOG_COUNT, folder.c_str());
    fs::remove_all(data);
    fs::create_directories(folder);
    std::mt19937 rng(2024);
    for (int i = 0; i < CATALOG_COUNT; ++i) {
      char szName[32];
      std::snprintf(szName, sizeof szName, "pkg%04d.cat", i);
      WriteBytes(folder / szName, BuildSizedCatalog(CatalogSize(i, &rng), uint32_t(i), nullptr));
    }
    // The listed file goes last in the catalog the search meets last.
    const std::vector<fs::path> order = ListingOrder(folder);
    const fs::path last = order.back();
    const Bytes digest = Sha1Of(listedText);
    WriteBytes(last, BuildSizedCatalog(fs::file_size(last), 99999, digest.data()));
    WriteBytes(listedFile, listedText);
    WriteBytes(otherFile, otherText);
    std::ofstream(ready) << "ok\n";
  }
  setenv("TV_SYSTEM_DIR", system.c_str(), 1);

  const std::vector<fs::path> order = ListingOrder(folder);
  uint64_t cbTotal = 0;
  size_t cbLargest = 0;
  for (const fs::path& path : order) {
    const size_t cb = fs::file_size(path);
    cbTotal += cb;
    cbLargest = std::max(cbLargest, cb);
  }
  const double mb = double(cbTotal) / 1e6;
  std::printf("%zu catalogs, %.1f MB in all, largest %.2f MB\n", order.size(), mb,
              double(cbLargest) / 1e6);

  ReadAll(order);  // warm the page cache
  int nListedResult = -1, bListedFound = -1, nOtherResult = -1, bOtherFound = -1;
  const String16 listed16 = listedFile.u16string();
  const String16 other16 = otherFile.u16string();
  const double tRead = Best([&] { ReadAll(order); });
  const double tTouch = Best([&] { TouchAll(order, 0); });
  const double tPopulate = Best([&] { TouchAll(order, MAP_POPULATE); });
  const double tListed = Best([&] { nListedResult = CheckCatalogRoute(listed16.c_str(), &bListedFound); });
  const double tOther = Best([&] { nOtherResult = CheckCatalogRoute(other16.c_str(), &bOtherFound); });

  std::printf("listed last: result %d, found %d; not listed: result %d, found %d\n", nListedResult,
              bListedFound, nOtherResult, bOtherFound);
  if (nListedResult != SIGN_OK || bListedFound != 1 || nOtherResult != SIGN_NOT_IN_CATALOG) {
    std::printf("unexpected answers\n");
    return 1;
  }
  std::printf("%-34s %9s %9s %8s\n", "best of 5, warm cache", "ms", "MB/s", "x read");
  const auto row = [&](const char* pszName, double t) {
    std::printf("%-34s %9.1f %9.0f %8.2f\n", pszName, t * 1e3, mb / t, t / tRead);
  };
  row("bare read() of every catalog", tRead);
  row("map + touch one byte per page", tTouch);
  row("map populated + touch", tPopulate);
  row("lookup, listed last", tListed);
  row("lookup, not listed", tOther);
  return 0;
}
