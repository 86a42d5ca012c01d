#include "program/detect/check_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/win32_api.h"
#include "program/detect/test_pe_image.h"

// Only read sharing is offered: a file another handle holds open for writing
// cannot be opened, so it is not examined; a reader that shares reading does
// not stand in the way.
TEST(CheckFileWin32, FileOpenForWritingIsNotExamined) {
  std::filesystem::path path = std::filesystem::temp_directory_path() / "tv_detect_shared";
  std::vector<uint8_t> bytes = WormImage(0x9000, 0).Bytes();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const wchar_t* pszPath = path.c_str();
  ASSERT_EQ(CheckFile(AsChar16(pszPath)), 1);

  HANDLE hWriter = CreateFileW(pszPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(hWriter, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CheckFile(AsChar16(pszPath)), -1);
  CloseHandle(hWriter);

  HANDLE hReader = CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(hReader, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CheckFile(AsChar16(pszPath)), 1);
  CloseHandle(hReader);
  EXPECT_TRUE(std::filesystem::remove(path));
}
