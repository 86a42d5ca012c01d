/*
 * ASCII conversions in both directions, each tried with a buffer that just fits and, for non-empty
 * text, with one a single unit too small.
 */
#include "platform/ansi_text.h"

#include <gtest/gtest.h>

TEST(AnsiText, AsciiRoundTripAndBufferLimits) {
  Char16 sz[6];
  ASSERT_TRUE(AnsiToUtf16("abcde", sz, 6));  // five characters and the terminator
  EXPECT_EQ(String16(sz), u"abcde");
  EXPECT_FALSE(AnsiToUtf16("abcdef", sz, 6));
  ASSERT_TRUE(AnsiToUtf16("", sz, 1));
  EXPECT_EQ(sz[0], 0);

  char rgb[5];
  EXPECT_EQ(Utf16ToAnsi(u"abcde", 5, rgb, 5), 5u);
  EXPECT_EQ(std::string(rgb, 5), "abcde");
  EXPECT_EQ(Utf16ToAnsi(u"abcde", 5, rgb, 4), 0u);
  EXPECT_EQ(Utf16ToAnsi(u"abcde", 0, rgb, 5), 0u);
}
