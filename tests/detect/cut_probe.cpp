// Maps worm images, lets a script cut the files short from outside the
// process, then runs the checks on the views again. Used where the program
// itself cannot truncate a mapped file (Windows refuses; under Wine the
// script does it from the Linux side).
//
//   cut_probe <folder>
// writes <folder>/<name>.bin, maps them, checks them (each must be the
// worm), creates <folder>/ready and waits for <folder>/go; by then the script
// has cut each file to the length in its name. Exits 0 when every answer is
// as expected and a read past each cut faulted.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/mapped_file.h"
#include "platform/read_guard.h"
#include "platform/text16.h"
#include "program/detect/check_image.h"
#include "program/detect/pe_image_view.h"
#include "program/detect/test_pe_image.h"

namespace {

namespace fs = std::filesystem;

struct Probe {
  const char* pszName;  // <what>_<length after the cut>
  size_t cbCut;
  int32_t nLfanew;
  bool bLastSignature;
  int nExpected;
};

const Probe PROBES[] = {
    {"signatures_cut_4096", 4096, 0x40, false, -1},  // signature 1's window faults
    {"search_goes_on_4096", 4096, 0x40, true, 1},    // ... then signature 11 is found
    {"section_table_cut_4096", 4096, 4096 - 64, true, -1},
    {"everything_cut_0", 0, 0x40, true, -1},
};

void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: cut_probe <folder>\n");
    return 2;
  }
  fs::path dir(Utf8ToString16(argv[1]));
  MappedFile files[std::size(PROBES)];
  int nFailed = 0;
  for (size_t i = 0; i < std::size(PROBES); ++i) {
    const Probe& probe = PROBES[i];
    TestImageLayout layout;
    layout.cb = 0x9000;
    layout.nLfanew = probe.nLfanew;
    TestImage image(layout);
    PlaceSignature(image, 0, 0);
    if (probe.bLastSignature) PlaceSignature(image, 10, 0);
    fs::path path = dir / (std::string(probe.pszName) + ".bin");
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(image.Data()), static_cast<std::streamsize>(image.Size()));
    if (files[i].Open(path.u16string().c_str(), MAPSHARE_READ, DETECT_MAX_FILE_SIZE) != MAPPED_OK) {
      std::fprintf(stderr, "%s: cannot map\n", probe.pszName);
      return 1;
    }
    int nBefore = CheckImage(files[i].Data(), files[i].Size());
    std::printf("%s: before the cut %d\n", probe.pszName, nBefore);
    if (nBefore != 1) ++nFailed;
  }

  Touch(dir / "ready");
  auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(dir / "go")) {
    if (std::chrono::steady_clock::now() > tEnd) {
      std::fprintf(stderr, "no go from the script\n");
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  for (size_t i = 0; i < std::size(PROBES); ++i) {
    const Probe& probe = PROBES[i];
    int nAfter = CheckImage(files[i].Data(), files[i].Size());
    // A read of the last byte of the view, now past the end of the file,
    // must fault: otherwise the answers above prove nothing.
    const volatile uint8_t* pLast = files[i].Data() + files[i].Size() - 1;
    unsigned nSink = 0;
    bool bReadable = GuardedRead(files[i].Data(), files[i].Size(), [&] { nSink += *pLast; });
    std::printf("%s: after the cut %d (expected %d), read past the cut %s\n", probe.pszName, nAfter,
                probe.nExpected, bReadable ? "did not fault" : "faulted");
    if (nAfter != probe.nExpected || bReadable) ++nFailed;
    files[i].Close();
  }
  std::printf("%s\n", nFailed == 0 ? "all as expected" : "FAILED");
  return nFailed == 0 ? 0 : 1;
}
