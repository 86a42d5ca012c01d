/*
 * Checks the lookup against the running system: the length matches the text, the directory exists,
 * and a short buffer yields the size needed.
 */
#include "platform/system_dir.h"

#include <gtest/gtest.h>

#include "platform/win32_api.h"

namespace {

TEST(SystemDirTest, IsTheSystemsOwn) {
  Char16 sz[520];
  uint32_t cch = GetSystemDirectory16(sz, 520);
  ASSERT_GT(cch, 0u);
  ASSERT_LT(cch, 520u);
  EXPECT_EQ(Length16(sz), cch);
  EXPECT_NE(GetFileAttributesW(AsWide(sz)), INVALID_FILE_ATTRIBUTES);
  Char16 szSmall[2];
  EXPECT_EQ(GetSystemDirectory16(szSmall, 2), cch + 1);
}

}  // namespace
