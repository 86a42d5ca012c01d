/*
 * Makes randomly named scratch folders, which the caller has to remove, and writes whole test
 * files.
 */
#include "sign/verify/catalog_test_folder.h"

#include <fstream>
#include <random>

namespace fs = std::filesystem;

fs::path MakeScratchFolder(const char* pszWhat) {
  std::random_device rd;
  fs::path dir = fs::temp_directory_path() /
                 (std::string("tv-") + pszWhat + "-" + std::to_string(rd()) + std::to_string(rd()));
  fs::create_directories(dir);
  return dir;
}

void WriteFileBytes(const fs::path& path, const Bytes& data) {
  // Truncating replaces an older file completely, leaving no tail of it.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}
