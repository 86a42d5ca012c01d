#include "platform/ansi_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// Sets LC_CTYPE for one test and puts "C" back after it.
class LocaleText : public testing::Test {
 protected:
  void TearDown() override { std::setlocale(LC_CTYPE, "C"); }
  static String16 ToUtf16(const char* psz) {
    Char16 sz[64];
    return AnsiToUtf16(psz, sz, 64) ? String16(sz) : String16(u"<does not fit>");
  }
  static std::string FromUtf16(const String16& text) {
    char rgb[64];
    return std::string(rgb, Utf16ToAnsi(text.data(), text.size(), rgb, sizeof rgb));
  }
};

// Both directions and both forms follow the locale's character set.
TEST_F(LocaleText, BothDirectionsFollowTheLocale) {
  std::setlocale(LC_CTYPE, "C");
  EXPECT_EQ(ToUtf16("a\xE5z"), u"a?z");  // ASCII has no byte 0xE5
  EXPECT_EQ(FromUtf16(u"a\u53D1z"), "a?z");
  EXPECT_EQ(String16ToAnsi(u"a\u53D1z"), "a?z");

  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  EXPECT_EQ(ToUtf16("a\xE5\x8F\x91z"), u"a\u53D1z");
  EXPECT_EQ(FromUtf16(u"a\u53D1z"), "a\xE5\x8F\x91z");
  // A byte that is not UTF-8 survives the round trip.
  EXPECT_EQ(FromUtf16(ToUtf16("/x\xFF.exe")), "/x\xFF.exe");

  if (std::setlocale(LC_CTYPE, "zh_CN.GB18030") != nullptr ||
      std::setlocale(LC_CTYPE, "zh_CN.GBK") != nullptr) {
    EXPECT_EQ(ToUtf16("\xB7\xA2\xCF\xD6/a"), u"\u53D1\u73B0/a");
    EXPECT_EQ(FromUtf16(u"\u53D1\u73B0/a"), "\xB7\xA2\xCF\xD6/a");
    EXPECT_EQ(ToUtf16("a\xB7"), u"a?");  // a lead byte with nothing after it
  }
}

}  // namespace
