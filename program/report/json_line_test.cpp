// The record reader's JSON: what torvane-scan writes reads back exactly;
// everything outside the strict form is refused, and no read goes past the
// line (each line is its own allocation of exactly its size, for ASan).
#include "program/report/json_line.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/json_text.h"

namespace {

bool Parse(std::string_view line, JsonObject* pObject) {
  // Exactly the line's bytes, so a read one past its end is caught.
  std::unique_ptr<char[]> copy(new char[line.size()]);
  std::copy(line.begin(), line.end(), copy.get());
  return ParseJsonLine(std::string_view(copy.get(), line.size()), pObject);
}

struct LineRow {
  const char* szName;
  std::string line;
  bool bParses;
};

const LineRow kLineRows[] = {
    {"empty_object", "{}", true},
    {"spaces_around_everything", " { \"a\" : 1 , \"b\" : \"x\" } \r", true},
    {"all_scalar_kinds", R"({"s":"x","i":-12,"f":0.5e-3,"t":true,"f2":false,"n":null})", true},
    {"empty_line", "", false},
    {"array_at_top", "[1]", false},
    {"nested_object", R"({"a":{"b":1}})", false},
    {"nested_array", R"({"a":[1]})", false},
    {"text_after_the_object", R"({"a":1}x)", false},
    {"second_object", R"({"a":1}{"b":2})", false},
    {"missing_colon", R"({"a" 1})", false},
    {"trailing_comma", R"({"a":1,})", false},
    {"unquoted_name", R"({a:1})", false},
    {"repeated_name", R"({"a":1,"a":2})", false},
    {"unterminated_string", R"({"a":"x)", false},
    {"cut_after_colon", R"({"a":)", false},
    {"cut_inside_escape", R"({"a":"\u12)", false},
    {"unknown_escape", R"({"a":"\x41"})", false},
    {"raw_control_character", "{\"a\":\"x\ty\"}", false},
    {"leading_zero", R"({"a":01})", false},
    {"bare_minus", R"({"a":-})", false},
    {"fraction_without_digits", R"({"a":1.})", false},
    {"exponent_without_digits", R"({"a":1e})", false},
    {"plus_sign", R"({"a":+1})", false},
    {"misspelt_true", R"({"a":tru})", false},
    {"overlong_utf8_slash", "{\"a\":\"\xc0\xaf\"}", false},
    {"utf8_encoded_surrogate", "{\"a\":\"\xed\xa0\x80\"}", false},
    {"utf8_above_10ffff", "{\"a\":\"\xf4\x90\x80\x80\"}", false},
    {"utf8_cut_short", "{\"a\":\"\xe4\xbd", false},
    {"stray_continuation_byte", "{\"a\":\"\x80\"}", false},
};

class JsonLineRows : public testing::TestWithParam<LineRow> {};

TEST_P(JsonLineRows, ParsesOrIsRefusedAsListed) {
  JsonObject object;
  EXPECT_EQ(Parse(GetParam().line, &object), GetParam().bParses);
  if (!GetParam().bParses) {
    EXPECT_TRUE(object.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, JsonLineRows, testing::ValuesIn(kLineRows),
                         [](const auto& row) { return std::string(row.param.szName); });

TEST(JsonLine, ValuesReadBackAsWritten) {
  JsonObject object;
  ASSERT_TRUE(Parse(R"({"s":"a\"b\\c\/\n","big":9223372036854775807,"over":9223372036854775808,)"
                    R"("neg":-7,"f":1.5,"t":true,"n":null})",
                    &object));
  ASSERT_EQ(object.size(), 7u);
  EXPECT_EQ(FindMember(object, u"s")->strText, u"a\"b\\c/\n");
  const JsonMember* pBig = FindMember(object, u"big");
  EXPECT_TRUE(pBig->bInteger);
  EXPECT_EQ(pBig->nInteger, INT64_MAX);
  // One past the largest whole number is still a number, just not a count.
  EXPECT_EQ(FindMember(object, u"over")->nKind, JSON_NUMBER);
  EXPECT_FALSE(FindMember(object, u"over")->bInteger);
  EXPECT_EQ(FindMember(object, u"neg")->nInteger, -7);
  EXPECT_FALSE(FindMember(object, u"f")->bInteger);
  EXPECT_EQ(FindMember(object, u"f")->strText, u"1.5");
  EXPECT_EQ(FindMember(object, u"t")->nKind, JSON_TRUE);
  EXPECT_EQ(FindMember(object, u"n")->nKind, JSON_NULL);
  EXPECT_EQ(FindMember(object, u"missing"), nullptr);
}

// The scanner's own strings (JsonString) come back unit for unit: escapes,
// CJK, a pair written raw, and a lone surrogate written as its escape.
TEST(JsonLine, TheScannersStringsRoundTrip) {
  const String16 texts[] = {
      u"C:\\Windows\\病毒 \"1\".exe",
      u"/tmp/\U0001F600\t\x01\x7f",
      String16(u"raw-") + Char16(0xDCFF) + Char16(0xDCFE) + u".exe",
      String16(1, Char16(0xD800)) + u"x",
  };
  for (const String16& str : texts) {
    JsonObject object;
    ASSERT_TRUE(Parse("{\"path\":" + JsonString(str) + "}", &object)) << JsonString(str);
    EXPECT_EQ(FindMember(object, u"path")->strText, str) << JsonString(str);
  }
}

TEST(JsonLine, BoundsOnSizeAndMembers) {
  std::string strLong = "{\"a\":\"" + std::string(JSON_LINE_MAX - 8, 'x') + "\"}";
  JsonObject object;
  EXPECT_TRUE(Parse(strLong, &object));  // exactly at the limit
  EXPECT_FALSE(Parse(strLong + " ", &object));

  std::string strMembers = "{";
  for (size_t i = 0; i < JSON_MEMBERS_MAX; ++i) strMembers += "\"m" + std::to_string(i) + "\":0,";
  EXPECT_TRUE(Parse(strMembers.substr(0, strMembers.size() - 1) + "}", &object));
  EXPECT_FALSE(Parse(strMembers + "\"one_more\":0}", &object));
}

TEST(JsonLine, EveryCutOfAGoodLineIsRefused) {
  const std::string line = R"({"event":"summary","scanned":10,"host":"h\u00e9","seconds":0.25,"x":true})";
  JsonObject object;
  ASSERT_TRUE(Parse(line, &object));
  for (size_t cb = 0; cb < line.size(); ++cb) EXPECT_FALSE(Parse(line.substr(0, cb), &object)) << cb;
}

}  // namespace
