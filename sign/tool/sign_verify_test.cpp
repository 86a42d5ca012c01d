/*
 * Checks the parser of the command line against a table of argument lists, and the choice of the
 * catalog folder against real folders. The rows cover both what is stored and what is refused; the
 * folder test builds a small tree in the temporary directory and removes it again.
 */
#include "sign/tool/sign_verify.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The expected values are read only when bParses is true; nTime has a default, so rows without
// --time can leave it out.
struct OptionsRow {
  const char* szName;
  std::vector<String16> args;
  bool bParses;
  bool bJson;
  std::vector<String16> roots;
  String16 strCatroot;
  std::vector<String16> files;
  int64_t nTime = 0;
};

void PrintTo(const OptionsRow& row, std::ostream* os) { *os << row.szName; }

// The time row works out as 20805 days after 1970-01-01 and 3723 seconds for 01:02:03: 20805 *
// 86400 + 3723 = 1797555723. The row for February 29 is refused because 2026 is not a leap year.
const OptionsRow kOptionRows[] = {
    {"one_file", {u"a.exe"}, true, false, {}, u"", {u"a.exe"}},
    {"everything", {u"--json", u"--roots", u"r.pem", u"a", u"--catroot", u"C", u"b"}, true, true,
     {u"r.pem"}, u"C", {u"a", u"b"}},
    {"dash_alone_is_a_file", {u"-"}, true, false, {}, u"", {u"-"}},
    {"after_double_dash", {u"--", u"--json"}, true, false, {}, u"", {u"--json"}},
    {"help_needs_no_file", {u"--help"}, true, false, {}, u"", {}},
    {"no_file", {u"--json"}, false, false, {}, u"", {}},
    {"roots_without_value", {u"a", u"--roots"}, false, false, {}, u"", {}},
    {"roots_empty_value", {u"--roots", u"", u"a"}, false, false, {}, u"", {}},
    {"roots_twice_in_order", {u"--roots", u"x", u"a", u"--roots", u"y"}, true, false, {u"x", u"y"},
     u"", {u"a"}},
    {"catroot_twice", {u"--catroot", u"x", u"--catroot", u"y", u"a"}, false, false, {}, u"", {}},
    {"catroot_without_value", {u"a", u"--catroot"}, false, false, {}, u"", {}},
    {"unknown_option", {u"--verbose", u"a"}, false, false, {}, u"", {}},
    {"time", {u"--time", u"2026-12-18 01:02:03", u"a"}, true, false, {}, u"", {u"a"},
     1797555723},
    {"time_first_second", {u"a", u"--time", u"1970-01-01 00:00:01"}, true, false, {}, u"",
     {u"a"}, 1},
    // Bad values: a usage error of one line.
    {"time_epoch_means_unset", {u"--time", u"1970-01-01 00:00:00", u"a"}, false, false, {}, u"",
     {}, 0},
    {"time_iso_t", {u"--time", u"2026-12-18T01:02:03", u"a"}, false, false, {}, u"", {}, 0},
    {"time_date_only", {u"--time", u"2026-12-18", u"a"}, false, false, {}, u"", {}, 0},
    {"time_no_such_day", {u"--time", u"2026-02-29 00:00:00", u"a"}, false, false, {}, u"", {}, 0},
    {"time_unix_seconds", {u"--time", u"1797555723", u"a"}, false, false, {}, u"", {}, 0},
    {"time_without_value", {u"a", u"--time"}, false, false, {}, u"", {}, 0},
    {"time_twice", {u"--time", u"2026-12-18 01:02:03", u"--time", u"2026-12-18 01:02:03", u"a"},
     false, false, {}, u"", {}, 0},
};

class VerifyOptionsParse : public testing::TestWithParam<OptionsRow> {};

TEST_P(VerifyOptionsParse, Parses) {
  const OptionsRow& row = GetParam();
  VerifyOptions options;
  String16 strError;
  ASSERT_EQ(ParseVerifyOptions(row.args, &options, &strError), row.bParses);
  // An error text is there exactly when the parse fails, and it has to fit on one line, since the
  // tool prints it as a single usage error.
  EXPECT_EQ(strError.empty(), row.bParses);
  EXPECT_EQ(strError.find(u'\n'), String16::npos);
  if (!row.bParses) return;
  EXPECT_EQ(options.nTime, row.nTime);
  EXPECT_EQ(options.bJson, row.bJson);
  EXPECT_EQ(options.roots, row.roots);
  EXPECT_EQ(options.strCatroot, row.strCatroot);
  EXPECT_EQ(options.files, row.files);
}

// GoogleTest needs these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, VerifyOptionsParse, testing::ValuesIn(kOptionRows),
                         [](const auto& row) { return std::string(row.param.szName); });

TEST(CatalogFolder, TakesTheCatalogSubfolderOfACatRoot) {
  namespace fs = std::filesystem;
  const fs::path work = fs::temp_directory_path() / "tv-sign-verify-catroot";
  // Clears what a stopped earlier run may have left, so that the folders hold only what is created
  // below.
  fs::remove_all(work);
  // The name is written out here, so a change to the tool's constant alone makes this test fail.
  const fs::path sub = work / "CatRoot" / "{F750E6C3-38EE-11D1-85E5-00C04FC295EE}";
  fs::create_directories(sub);
  fs::create_directories(work / "plain");
  EXPECT_EQ(CatalogFolderOf((work / "CatRoot").u16string()), sub.u16string());
  EXPECT_EQ(CatalogFolderOf((work / "plain").u16string()), (work / "plain").u16string());
  fs::remove_all(work);
}

}  // namespace
