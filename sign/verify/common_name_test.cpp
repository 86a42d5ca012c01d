/*
 * Runs ExtractCommonName over a table of subject strings and checks the result code together with
 * the whole output buffer. Each row becomes its own test, addressed by its index in the table and
 * named after its label. A prefilled buffer shows both what was written and what was left alone.
 */
#include "sign/verify/common_name.h"

#include <gtest/gtest.h>

#include <vector>

#include "sign/result_codes.h"

namespace {

struct CommonNameCase {
  const char* pszLabel;
  String16 strSubject;
  uint32_t cchOut;
  int nResult;
  String16 strName;  // expected output, when nResult is 0
};

// Builds values right at the length limit: a quoted run of 518 makes 520 characters and fits, one
// of 519 makes 521 and is refused.
String16 Repeat(char16_t c, size_t n) { return String16(n, c); }

const std::vector<CommonNameCase>& Cases() {
  // Built on the first call, so the table is ready whenever the suite's registration asks for its
  // size.
  static const std::vector<CommonNameCase> kCases = {
      {"last attribute", u"C=CN, O=Acme, CN=Acme Tools", 520, SIGN_OK, u"Acme Tools"},
      {"value runs to the end", u"CN=Acme Tools, O=Acme", 520, SIGN_OK, u"Acme Tools, O=Acme"},
      {"first CN= wins", u"CN=One, CN=Two", 520, SIGN_OK, u"One, CN=Two"},
      {"enclosing quotes dropped", u"O=Acme, CN=\"Acme, Inc.\"", 520, SIGN_OK, u"Acme, Inc."},
      {"leading quote alone", u"CN=\"Acme", 520, SIGN_OK, u"Acme"},
      {"trailing quote alone", u"CN=Acme\"", 520, SIGN_OK, u"Acme"},
      {"inner doubled quotes stay", u"CN=\"Say \"\"hi\"\"\"", 520, SIGN_OK, u"Say \"\"hi\"\""},
      {"two quotes become empty", u"CN=\"\"", 520, SIGN_E_NO_SIGNER_NAME, u""},
      {"one quote becomes empty", u"CN=\"", 520, SIGN_E_NO_SIGNER_NAME, u""},
      {"empty value", u"O=Acme, CN=", 520, SIGN_E_NO_SIGNER_NAME, u""},
      {"no common name", u"C=CN, O=Acme", 520, SIGN_E_NO_SIGNER_NAME, u""},
      {"lower-case cn= is not it", u"O=Acme, cn=Tools", 520, SIGN_E_NO_SIGNER_NAME, u""},
      {"empty text", u"", 520, SIGN_E_NO_SIGNER_NAME, u""},
      {"exactly the capacity", u"CN=" + Repeat(u'x', 520), 520, SIGN_OK, Repeat(u'x', 520)},
      {"one past the capacity", u"CN=" + Repeat(u'x', 521), 520, SIGN_E_NAME_TOO_LONG, u""},
      // The length test counts the quotes before they are dropped.
      {"quotes count towards the length", u"CN=\"" + Repeat(u'x', 519) + u"\"", 520,
       SIGN_E_NAME_TOO_LONG, u""},
      {"quoted value of the capacity", u"CN=\"" + Repeat(u'x', 518) + u"\"", 520, SIGN_OK,
       Repeat(u'x', 518)},
  };
  return kCases;
}

class ExtractCommonNameTest : public ::testing::TestWithParam<size_t> {};

TEST_P(ExtractCommonNameTest, Row) {
  const CommonNameCase& c = Cases()[GetParam()];
  std::vector<Char16> out(c.cchOut + 1, u'#');  // one guard character past the capacity
  int nResult = ExtractCommonName(c.strSubject.c_str(), out.data(), c.cchOut);
  ASSERT_EQ(nResult, c.nResult) << c.pszLabel;
  if (nResult != SIGN_OK) {
    // The guard character is included, so a failing call must leave all cchOut + 1 characters as
    // they were.
    for (Char16 ch : out) ASSERT_EQ(ch, u'#') << c.pszLabel << ": output touched on failure";
    return;
  }
  // Compared by length, not up to a terminator, since a value that fills the capacity has none.
  EXPECT_EQ(String16(out.data(), c.strName.size()), c.strName) << c.pszLabel;
  // For "Acme Tools" this covers indexes 10 to 519; for a value of 520 characters it checks
  // nothing.
  for (size_t i = c.strName.size(); i < c.cchOut; ++i) {
    ASSERT_EQ(out[i], 0) << c.pszLabel << ": not zero-filled at " << i;
  }
  EXPECT_EQ(out[c.cchOut], u'#') << c.pszLabel << ": wrote past the capacity";
}

INSTANTIATE_TEST_SUITE_P(Table, ExtractCommonNameTest, ::testing::Range<size_t>(0, Cases().size()),
                         [](const auto& row) {
                           std::string s = Cases()[row.param].pszLabel;
                           for (char& ch : s) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "first CN= wins" becomes "first_CN__wins"; labels must still differ
                             // after this replacement.
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return s;
                         });

}  // namespace
