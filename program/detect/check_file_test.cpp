/*
 * Runs the mapped and the reading file check on the same temporary files and expects one answer
 * from both. The tests cover images and plain data up to and just past the size limit, paths that
 * name no file, and whether a file is left unchanged and released afterwards.
 */
#include "program/detect/check_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program/detect/test_pe_image.h"

namespace {

namespace fs = std::filesystem;

// The stream closes when the function returns, so the bytes have reached the file before a check
// opens it.
fs::path WriteFile(const std::string& strName, const std::vector<uint8_t>& bytes) {
  fs::path path = fs::temp_directory_path() / ("tv_detect_" + strName);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// The dialog's check (mapped) and the console's (read) answer alike.
int Check(const fs::path& path) {
  int nMapped = CheckFile(path.u16string().c_str());
  int nRead = CheckFileByReads(path.u16string().c_str());
  // A mismatch fails the test here, so handing back the mapped answer alone loses nothing.
  EXPECT_EQ(nMapped, nRead) << path;
  return nMapped;
}

// Takes an image of 4,000,000 bytes to 4,000,001 with its signature still in place, so only the
// size can decide.
std::vector<uint8_t> WithExtraByte(std::vector<uint8_t> bytes) {
  bytes.push_back(0);
  return bytes;
}

}  // namespace

TEST(CheckFile, AnswersForFilesOnDisk) {
  struct Row {
    const char* pszName;
    std::vector<uint8_t> bytes;
    int nExpected;
  };
  const Row rows[] = {
      {"worm", WormImage(0x9000, 0).Bytes(), 1},
      {"clean", TestImage(TestImageLayout{}).Bytes(), -1},
      {"text", std::vector<uint8_t>(1000, 'a'), -1},
      {"empty", {}, -1},
      {"max_size", WormImage(4000000, 2).Bytes(), 1},
      {"over_max_size", WithExtraByte(WormImage(4000000, 2).Bytes()), -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pszName);
    fs::path path = WriteFile(row.pszName, row.bytes);
    auto timeBefore = fs::last_write_time(path);
    EXPECT_EQ(Check(path), row.nExpected);
    // The check leaves the file as it was.
    EXPECT_EQ(fs::file_size(path), row.bytes.size());
    EXPECT_EQ(fs::last_write_time(path), timeBefore);
    fs::remove(path);
  }
}

TEST(CheckFile, MissingFileAndFolderAreNotWorms) {
  fs::path missing = fs::temp_directory_path() / "tv_detect_missing_file";
  // Clears a leftover from an earlier run; removing a file that is not there is no error.
  fs::remove(missing);
  EXPECT_EQ(Check(missing), -1);
  EXPECT_EQ(Check(fs::temp_directory_path()), -1);
  EXPECT_EQ(CheckFile(u""), -1);
  EXPECT_EQ(CheckFile(nullptr), -1);
  EXPECT_EQ(CheckFileByReads(u""), -1);
  EXPECT_EQ(CheckFileByReads(nullptr), -1);
}

// Checks run one after the other on many files; none may keep anything open.
TEST(CheckFile, ReleasesTheFileAfterEachCheck) {
  fs::path path = WriteFile("release", WormImage(0x9000, 0).Bytes());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Check(path), 1);
  // A file still open or mapped could not be removed or rewritten on Windows.
  EXPECT_TRUE(fs::remove(path));
  // The same name again, now with a clean image: an answer carried over from the first file would
  // show as 1.
  path = WriteFile("release", TestImage(TestImageLayout{}).Bytes());
  EXPECT_EQ(Check(path), -1);
  EXPECT_TRUE(fs::remove(path));
}
