/*
 * Checks CArgReader mostly by turning everything it answers into one line of text and comparing
 * that with an expected line. Read drives Next until the end or an error, and the table of rows
 * feeds it one argument list per case. Separate tests cover what that line cannot show: an error
 * raised by the caller through Fail, the sorting done by NextOwnOption, and the text of
 * UsageErrorLine.
 */
#include "common/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One flag and one option with a value, to reach both paths in Next. --help and --version are not
// listed because the reader knows them itself.
constexpr OptionSpec OPTIONS[] = {{u"--json", false}, {u"--jobs", true}};

// What the reader made of the arguments, one item per call, e.g.
// "opt --jobs=2 | arg x | end", or "... | error --json takes no value".
std::string Read(const std::vector<String16>& args) {
  CArgReader reader(args, OPTIONS, std::size(OPTIONS));
  std::string str;
  for (;;) {
    if (!str.empty()) str += " | ";
    switch (reader.Next()) {
      case ARG_OPTION:
        str += "opt " + String16ToUtf8(reader.Name());
        // An empty value adds no "=", so a flag reads as plain "opt --json".
        if (!reader.Value().empty()) str += "=" + String16ToUtf8(reader.Value());
        break;
      case ARG_OPERAND:
        str += "arg " + String16ToUtf8(reader.Value());
        break;
      case ARG_END:
        return str + "end";
      case ARG_ERROR:
        // The error text is read after this second call, so the row also shows that a repeated
        // Next leaves it unchanged.
        EXPECT_EQ(reader.Next(), ARG_ERROR) << "an error stays";
        return str + "error " + String16ToUtf8(reader.Error());
    }
  }
}

// pszName becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct ReaderRow {
  const char* pszName;
  std::vector<String16> args;
  const char* pszRead;
};

class ArgReaderRows : public testing::TestWithParam<ReaderRow> {};

TEST_P(ArgReaderRows, ReadsAsEveryToolDoes) { EXPECT_EQ(Read(GetParam().args), GetParam().pszRead); }

INSTANTIATE_TEST_SUITE_P(
    CommandLine, ArgReaderRows,
    testing::Values(
        ReaderRow{"nothing", {}, "end"},
        ReaderRow{"flag_and_operands", {u"a", u"--json", u"b"}, "arg a | opt --json | arg b | end"},
        ReaderRow{"value_apart", {u"--jobs", u"2", u"x"}, "opt --jobs=2 | arg x | end"},
        ReaderRow{"value_joined", {u"--jobs=2", u"x"}, "opt --jobs=2 | arg x | end"},
        ReaderRow{"value_with_equals", {u"--jobs=a=b"}, "opt --jobs=a=b | end"},
        ReaderRow{"value_that_looks_like_an_option", {u"--jobs", u"--json"}, "opt --jobs=--json | end"},
        ReaderRow{"short_help", {u"-h"}, "opt --help | end"},
        ReaderRow{"help_and_version", {u"--help", u"--version"}, "opt --help | opt --version | end"},
        ReaderRow{"dash_alone_is_an_operand", {u"-"}, "arg - | end"},
        ReaderRow{"double_dash_ends_options", {u"--", u"--json", u"-h"}, "arg --json | arg -h | end"},
        ReaderRow{"unknown_option", {u"x", u"--bogus"}, "arg x | error unknown option --bogus"},
        ReaderRow{"unknown_joined_option", {u"--bogus=1"}, "error unknown option --bogus"},
        ReaderRow{"unknown_short_option", {u"-x"}, "error unknown option -x"},
        ReaderRow{"value_missing_at_end", {u"--jobs"}, "error --jobs needs a value"},
        ReaderRow{"value_empty", {u"--jobs="}, "error --jobs needs a value"},
        ReaderRow{"value_on_a_flag", {u"--json=1"}, "error --json takes no value"}),
    [](const auto& row) { return std::string(row.param.pszName); });

// The reader accepts "0" as a value, since judging it is left to the caller. The first Next takes
// both "--jobs" and "0"; after Fail, "x" is never reached.
TEST(CommandLine, FailStopsTheReading) {
  // The list is a named variable because the reader keeps a reference to it, so it must outlive
  // the reader.
  const std::vector<String16> args = {u"--jobs", u"0", u"x"};
  CArgReader reader(args, OPTIONS, std::size(OPTIONS));
  ASSERT_EQ(reader.Next(), ARG_OPTION);
  EXPECT_EQ(reader.Fail(u"--jobs takes a number"), ARG_ERROR);
  EXPECT_EQ(reader.Next(), ARG_ERROR);
  EXPECT_EQ(reader.Error(), u"--jobs takes a number");
}

// The first call passes "a" and --help and stops at --jobs=2; the second passes -h, --version and
// "b" and stops at --json; the third meets the end and returns false.
TEST(CommandLine, OwnOptionsComeAfterWhatEveryToolTakes) {
  const std::vector<String16> args = {u"a", u"--help", u"--jobs=2", u"-h", u"--version", u"b", u"--json"};
  CArgReader reader(args, OPTIONS, std::size(OPTIONS));
  std::vector<String16> operands;
  bool bHelp = false;
  bool bVersion = false;
  const CommonArgs common{&operands, &bHelp, &bVersion};
  std::vector<String16> own;
  while (reader.NextOwnOption(common)) own.push_back(reader.Name() + u"=" + reader.Value());
  // "--json=" is the name, the "=" added by the loop and an empty value.
  EXPECT_EQ(own, (std::vector<String16>{u"--jobs=2", u"--json="}));
  EXPECT_EQ(operands, (std::vector<String16>{u"a", u"b"}));
  EXPECT_TRUE(bHelp && bVersion);
  EXPECT_TRUE(reader.Error().empty());

  const std::vector<String16> bad = {u"a", u"--bogus", u"b"};
  CArgReader badReader(bad, OPTIONS, std::size(OPTIONS));
  // common still points at this vector, so the operands of the first reader have to go first.
  operands.clear();
  EXPECT_FALSE(badReader.NextOwnOption(common));
  EXPECT_EQ(badReader.Error(), u"unknown option --bogus");
  // "a" was stored before the error and stays; "b" comes after it and is not read.
  EXPECT_EQ(operands, (std::vector<String16>{u"a"}));
}

TEST(CommandLine, UsageErrorIsOneLinePointingToHelp) {
  EXPECT_EQ(UsageErrorLine(u"tool", u"unknown option --x"), u"tool: unknown option --x (see tool --help)\n");
}

}  // namespace
