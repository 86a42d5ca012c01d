#include "platform/text16.h"

#include <gtest/gtest.h>

TEST(Text16, Utf8RoundTripsAndKeepsInvalidBytes) {
  struct Case {
    const char* name;
    std::string bytes;
    String16 text;
  };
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
  EXPECT_EQ(String16ToUtf8(u"a\xD800" u"b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(String16ToUtf8(u"\xDC10"), "\xEF\xBF\xBD");
}
