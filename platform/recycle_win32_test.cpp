// Removal through the shell: a file goes, a missing one is not found, one
// held open without delete sharing stays and says why; one call takes many.
#include "platform/recycle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/win32_api.h"

namespace fs = std::filesystem;

namespace {

fs::path Write(const std::wstring& name) {
  fs::path path = fs::temp_directory_path() / (L"tv_recycle_" + name);
  std::ofstream(path, std::ios::binary) << "MZ";
  return path;
}

String16 Path16(const fs::path& path) { return AsChar16(path.c_str()); }

}  // namespace

TEST(RecycleWin32, RemovedMissingAndHeldFilesEachGetTheirOwnResult) {
  fs::path gone = Write(L"one.exe");
  EXPECT_EQ(RecyclePath(Path16(gone), nullptr), RECYCLE_REMOVED);
  EXPECT_FALSE(fs::exists(gone));
  EXPECT_EQ(RecyclePath(Path16(gone), nullptr), RECYCLE_NOT_FOUND);

  fs::path held = Write(L"held.exe");
  HANDLE hHeld = ::CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
  String16 strReason;
  EXPECT_EQ(RecyclePath(Path16(held), &strReason), RECYCLE_FAILED);
  EXPECT_FALSE(strReason.empty());
  EXPECT_TRUE(fs::exists(held));

  // One shell call for several: the held file fails the call, yet the
  // others are removed and counted as such.
  fs::path first = Write(L"batch1.exe");
  fs::path second = Write(L"batch2.exe");
  std::vector<RecycleItem> items(4);
  items[0].strPath = Path16(first);
  items[1].strPath = Path16(held);
  items[2].strPath = Path16(fs::temp_directory_path() / L"tv_recycle_never.exe");
  items[3].strPath = Path16(second);
  RecyclePaths(items);
  ::CloseHandle(hHeld);
  EXPECT_EQ(items[0].nResult, RECYCLE_REMOVED);
  EXPECT_EQ(items[1].nResult, RECYCLE_FAILED);
  EXPECT_EQ(items[2].nResult, RECYCLE_NOT_FOUND);
  EXPECT_EQ(items[3].nResult, RECYCLE_REMOVED);
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
  EXPECT_TRUE(fs::exists(held));
  EXPECT_EQ(RecyclePath(Path16(held), nullptr), RECYCLE_REMOVED);
}
