/*
 * Runs one table through both conversions, then gives the encoder and the decoder their own edge
 * cases. Case names label the failures, since EXPECT lets each loop run on.
 */
#include "platform/text16.h"

#include <gtest/gtest.h>

TEST(Text16, Utf8RoundTripsAndKeepsInvalidBytes) {
  struct Case {
    const char* name;
    std::string bytes;
    String16 text;
  };
  // Refused sequences are escaped byte by byte: the cut-short E5 8F gives two units, DCE5 and
  // DC8F.
  const Case cases[] = {
      {"ascii", "C:\\a\\b.exe", u"C:\\a\\b.exe"},
      {"chinese", "\xE5\x8F\x91\xE7\x8E\xB0", u"\u53D1\u73B0"},
      {"astral", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"latin1 byte", "a\xE9z", u"a\xDCE9z"},
      {"truncated sequence", "\xE5\x8F", u"\xDCE5\xDC8F"},
      {"overlong slash", "\xC0\xAF", u"\xDCC0\xDCAF"},
      {"encoded surrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToString16(c.bytes), c.text) << c.name;
    EXPECT_EQ(String16ToUtf8(c.text), c.bytes) << c.name;
  }
}

TEST(Text16, UnpairedSurrogateOutsideEscapeRangeBecomesReplacement) {
  // The literals are split because b would otherwise be read as one more hex digit of the escape.
  EXPECT_EQ(String16ToUtf8(u"a\xD800" u"b"), "a\xEF\xBF\xBD" "b");
  // DC10 is a low surrogate but lies below DC80, so it carries no byte.
  EXPECT_EQ(String16ToUtf8(u"\xDC10"), "\xEF\xBF\xBD");
}

TEST(Text16, DecodeUtf8TakesOnlyWholeShortestCharactersUpToU10FFFF) {
  struct Case {
    const char* name;
    std::string bytes;
    size_t cb;  // 0: not a character
    uint32_t nCodePoint;
  };
  const Case cases[] = {
      {"empty", "", 0, 0},
      {"ascii, rest left alone", "a\xE5", 1, 'a'},
      {"two bytes", "\xC3\xA9", 2, 0xE9},
      {"three bytes", "\xE5\x8F\x91", 3, 0x53D1},
      {"last code point", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      {"past the last code point", "\xF4\x90\x80\x80", 0, 0},
      {"overlong", "\xE0\x80\xAF", 0, 0},
      {"surrogate", "\xED\xB2\x80", 0, 0},
      {"cut short", "\xF0\x9F\x98", 0, 0},
      {"lone continuation", "\x80", 0, 0},
      {"five-byte lead", "\xF8\x88\x80\x80\x80", 0, 0},
  };
  for (const Case& c : cases) {
    uint32_t nCodePoint = 0;
    EXPECT_EQ(DecodeUtf8(c.bytes, &nCodePoint), c.cb) << c.name;
    // For a length of 0 the table's code point is only filler, so it is not compared.
    if (c.cb != 0) {
      EXPECT_EQ(nCodePoint, c.nCodePoint) << c.name;
    }
  }
}
