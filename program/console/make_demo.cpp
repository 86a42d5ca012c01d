// torvane-make-demo FOLDER: fills FOLDER with a small demo tree for
// torvane-scan. Four harmless images carry code signatures where the
// detector looks for them (their code only returns; they are never run);
// the other files are clean, and one image lies in a folder the walk passes
// over. Files already there are replaced.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/version.h"
#include "platform/library_search.h"
#include "samples/sample_image.h"

namespace {

namespace fs = std::filesystem;

bool WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::vector<uint8_t> Text(const std::string& str) { return std::vector<uint8_t>(str.begin(), str.end()); }

std::vector<uint8_t> Noise(size_t cb, uint32_t nSeed) {
  std::vector<uint8_t> bytes(cb);
  for (uint8_t& b : bytes) {
    nSeed = nSeed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(nSeed >> 24);
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  RestrictLibrarySearch();  // before anything loads a library by name
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("torvane-make-demo " TV_VERSION_STRING "\n");
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: torvane-make-demo FOLDER | --version\n");
    return 2;
  }
  fs::path root = argv[1];
  struct Item {
    const char* pszPath;
    std::vector<uint8_t> bytes;
  };
  const std::vector<Item> items = {
      {"README.txt", Text("A demo folder for torvane-scan: four files here carry the worm's\n"
                          "code signatures. They are harmless; nothing in them runs.\n")},
      {"tools/clean_tool.exe", BuildSampleImage(-1, 24 * 1024)},
      {"tools/updater.exe", BuildSampleImage(5)},                // signature 6
      {"downloads/invoice.pdf.exe", BuildSampleImage(10, 0, 15)}, // signature 11, 15 bytes late
      {"downloads/photo.jpg", Noise(48 * 1024, 7)},
      {"projects/build/output/helper.dll", BuildSampleImage(2)},  // signature 3
      {"projects/notes.md", Text("# notes\nnothing to see here\n")},
      {"system/service.exe", BuildSampleImage(8)},                // signature 9
      {"system/late_by_16.exe", BuildSampleImage(8, 0, 16)},      // one byte too late: clean
      {"virusbak/quarantined.exe", BuildSampleImage(0)},          // passed over by the walk
  };
  for (const Item& item : items) {
    if (!WriteBytes(root / item.pszPath, item.bytes)) {
      std::fprintf(stderr, "torvane-make-demo: cannot write %s\n", (root / item.pszPath).string().c_str());
      return 1;
    }
  }
  return 0;
}
