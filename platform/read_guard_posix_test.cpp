#include "platform/read_guard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/mapped_file.h"

// A file cut short under its view faults on the pages past its new end.
TEST(ReadGuard, TruncatedMappingFaultIsCaught) {
  auto path = std::filesystem::temp_directory_path() / "tv_guard_truncate";
  std::string bytes(3 * 4096, 'x');
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  MappedFile file;
  ASSERT_EQ(file.Open(path.u16string().c_str(), MAPSHARE_READ, UINT64_MAX), MAPPED_OK);
  const volatile uint8_t* pb = file.Data();

  unsigned sum = 0;
  EXPECT_TRUE(GuardedRead(file.Data(), file.Size(), [&] { sum += pb[0] + pb[8191]; }));
  EXPECT_EQ(sum, 2u * 'x');

  ASSERT_EQ(truncate(path.c_str(), 100), 0);
  bool reachedEnd = false;
  EXPECT_FALSE(GuardedRead(file.Data(), file.Size(), [&] {
    sum += pb[8191];
    reachedEnd = true;
  }));
  EXPECT_FALSE(reachedEnd);
  // The first page still holds data, and a second fault is caught as well.
  EXPECT_TRUE(GuardedRead(file.Data(), file.Size(), [&] { sum += pb[10]; }));
  EXPECT_FALSE(GuardedRead(file.Data(), file.Size(), [&] { sum += pb[4096]; }));
  // The inner guard of a nested pair answers.
  bool outer = GuardedRead(file.Data(), file.Size(), [&] {
    EXPECT_FALSE(GuardedRead(file.Data() + 4096, 4096, [&] { sum += pb[5000]; }));
  });
  EXPECT_TRUE(outer);
  file.Close();
  std::filesystem::remove(path);
}
