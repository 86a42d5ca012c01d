// Lists of the hosts a run expected, as a deployment or a person writes
// them: each host once per line with what was said of it, and files that
// are no such list refused with the line at fault. Each input is its own
// allocation of exactly its size, for ASan.
#include "program/report/expected_hosts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace {

struct ExpectRow {
  const char* szName;
  std::string text;
  bool bOk;
  std::vector<std::pair<String16, String16>> hosts;  // host, note
  const char16_t* pszWhy;                            // for a refusal: words of the reason
};

const ExpectRow kExpectRows[] = {
    {"one_host_a_line", "web-01\ndb-02\n", true, {{u"web-01", u""}, {u"db-02", u""}}, nullptr},
    {"empty", "", true, {}, nullptr},
    {"saved_on_windows_with_comments_and_blank_lines",
     "\xEF\xBB\xBF# hosts of the run\r\nweb-01\r\n\r\n  db-02  \r\n\t\r\nfiles-03",
     true,
     {{u"web-01", u""}, {u"db-02", u""}, {u"files-03", u""}},
     nullptr},
    {"what_the_deployment_said_after_a_tab_or_spaces",
     "web-01\tunreachable: Failed to connect to the host via ssh: Connection refused\n"
     "db-02   failed at task \"Copy the scanner\":  No space left\t\n",
     true,
     {{u"web-01", u"unreachable: Failed to connect to the host via ssh: Connection refused"},
      {u"db-02", u"failed at task \"Copy the scanner\":  No space left"}},
     nullptr},
    {"names_in_utf8", "b\xC3\xBCro-7.example\n", true, {{u"b\u00fcro-7.example", u""}}, nullptr},
    {"a_binary_file", "web-01\n\x7F" "ELF\x02\x01\x01\n", false, {}, u"line 2 holds a control character"},
    {"a_nul_byte", std::string("web-01\0x\n", 9), false, {}, u"line 1 holds a control character"},
    {"a_carriage_return_inside_a_line", "web-01\rdb-02\n", false, {}, u"line 1 holds a control character"},
    {"latin1_bytes", "ok\nb\xFCro-7\n", false, {}, u"line 2 is not UTF-8"},
    {"an_encoded_surrogate", "h\xED\xB2\x80\n", false, {}, u"line 1 is not UTF-8"},
};

class ExpectRows : public testing::TestWithParam<ExpectRow> {};

TEST_P(ExpectRows, ReadAsListed) {
  const ExpectRow& row = GetParam();
  std::unique_ptr<uint8_t[]> copy(new uint8_t[row.text.size()]);
  std::copy(row.text.begin(), row.text.end(), copy.get());
  // What the caller had before stays, first.
  std::vector<ExpectedHost> hosts = {{u"given", u""}};
  String16 strWhy;
  ASSERT_EQ(ReadExpectedHosts(row.text.empty() ? nullptr : copy.get(), row.text.size(), &hosts, &strWhy), row.bOk)
      << String16ToUtf8(strWhy);
  if (!row.bOk) {
    EXPECT_NE(strWhy.find(row.pszWhy), String16::npos) << String16ToUtf8(strWhy);
    ASSERT_EQ(hosts.size(), 1u);
    return;
  }
  std::vector<std::pair<String16, String16>> read;
  for (size_t i = 1; i < hosts.size(); ++i) read.emplace_back(hosts[i].strHost, hosts[i].strNote);
  EXPECT_EQ(read, row.hosts);
  EXPECT_EQ(hosts[0].strHost, u"given");
}

INSTANTIATE_TEST_SUITE_P(Lists, ExpectRows, testing::ValuesIn(kExpectRows),
                         [](const auto& row) { return std::string(row.param.szName); });

}  // namespace
