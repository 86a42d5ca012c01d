/*
 * Maps small temporary files and checks the view's bytes, the size limit and the result code for
 * each kind of refusal.
 */
#include "platform/mapped_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::filesystem::path WriteTemp(const std::string& name, const std::string& bytes) {
  auto path = std::filesystem::temp_directory_path() / ("tv_mapped_" + name);
  // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
  // before a caller maps it.
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

}  // namespace

TEST(MappedFile, MapsWholeFileAndHonoursLimit) {
  auto path = WriteTemp("five", "abcde");
  String16 path16 = path.u16string();
  struct Case {
    uint64_t cbMax;
    MapResult result;
  };
  // The limit is inclusive: five bytes pass at 5 and are turned away at 4. UINT64_MAX amounts to
  // no limit.
  for (Case c : {Case{5, MAPPED_OK}, Case{4, MAPPED_TOO_LARGE}, Case{UINT64_MAX, MAPPED_OK}}) {
    MappedFile file;
    ASSERT_EQ(file.Open(path16.c_str(), MAPSHARE_READ, c.cbMax), c.result) << c.cbMax;
    if (c.result == MAPPED_OK) {
      ASSERT_EQ(file.Size(), 5u);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.Data()), 5), "abcde");
    } else {
      EXPECT_EQ(file.Data(), nullptr);
    }
  }
  std::filesystem::remove(path);
}

TEST(MappedFile, EmptyMissingAndFolderAreRefused) {
  auto empty = WriteTemp("empty", "");
  MappedFile file;
  EXPECT_EQ(file.Open(empty.u16string().c_str(), MAPSHARE_READ, 100), MAPPED_FAILED);
  std::filesystem::remove(empty);
  // The same path, now deleted, must give a different code from the empty file.
  EXPECT_EQ(file.Open(empty.u16string().c_str(), MAPSHARE_READ, 100), MAPPED_OPEN_FAILED);
  auto dir = std::filesystem::temp_directory_path();
  // The systems refuse a folder at different points: Win32 fails to open it, while POSIX opens it
  // and then turns it away by its type.
  EXPECT_EQ(file.Open(dir.u16string().c_str(), MAPSHARE_ALL, 100), MAPPED_OPEN_FAILED);
  EXPECT_EQ(file.Data(), nullptr);
}
