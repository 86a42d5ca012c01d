// Writes a few valid images into the detector's fuzz corpus; the largest
// also makes libFuzzer try inputs long enough to reach every signature.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "program/detect/test_pe_image.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::filesystem::path dir(argv[1]);
  std::filesystem::create_directories(dir);
  auto write = [&](const char* pszName, const TestImage& image) {
    std::ofstream(dir / pszName, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(image.Data()), static_cast<std::streamsize>(image.Size()));
  };
  TestImageLayout layout;
  write("seed_clean", TestImage(layout));
  write("seed_worm_small", WormImage(1024, 10));
  TestImageLayout two;
  two.cb = 78112 + 80;
  two.sections.push_back({0x800, 0x3000, 0x800, 0x1200});
  two.dwEntry = 0x3400;
  TestImage full(two);
  PlaceSignature(full, 2, 15);
  write("seed_worm_full", full);
  return 0;
}
