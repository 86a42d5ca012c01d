/*
 * Feeds hand-made verdicts to FindDifferences and compares the lines it returns, word for word and
 * in order. A table covers which pairs disagree and how names are compared; separate tests cover
 * the words about the classic rule's certificate and the unreadable file. No file is opened and no
 * signature is verified.
 */
#include "sign/tool/file_verdicts.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct DifferenceRow {
  const char* szName;
  bool bModern;
  const char* szModernSigner;
  int nClassic;  // -1: not available
  const char* szClassicName;
  int nSystem;   // -1: not available
  const char* szSystemName;
  std::vector<std::string> differences;
};

void PrintTo(const DifferenceRow& row, std::ostream* os) { *os << row.szName; }

// Turns a table number into an answer: -1 gives an unavailable export with result 0, while 0 and 1
// are available with that result.
ExportVerdict Export(int nResult, const char* szName) {
  ExportVerdict v;
  v.bAvailable = nResult >= 0;
  v.nResult = nResult < 0 ? 0 : nResult;
  v.strName = szName;
  return v;
}

// Expected lines follow the order of the pairs. In the system_lenient row modern and classic agree
// on not verified, so only their two pairs with system are listed.
const DifferenceRow kRows[] = {
    {"all_agree_verified", true, "Acme Signer", 1, "ACME SIGNER", 1, "ACME SIGNER", {}},
    {"all_agree_not_verified", false, "", 0, "", 0, "", {}},
    {"modern_only", true, "Acme", 0, "", 0, "", {"modern verified, classic not verified",
                                                 "modern verified, system not verified"}},
    {"system_lenient", false, "", 0, "", 1, "ACME",
     {"modern not verified, system verified", "classic not verified, system verified"}},
    {"no_system_on_this_os", true, "Acme", 0, "", -1, "", {"modern verified, classic not verified"}},
    {"catalog_name_differs", true, "Acme Signer", 1, "MICROSOFT CORPORATION", -1, "",
     {"modern signer \"Acme Signer\", classic signer \"MICROSOFT CORPORATION\""}},
    {"catalog_hit_without_signer_name", true, "", 1, "MICROSOFT CORPORATION", -1, "", {}},
    {"case_alone_is_no_difference", true, "acme signer", 1, "ACME SIGNER", -1, "", {}},
    {"non_ascii_compared_exactly", true, "Ä Signer", 1, "ä SIGNER", -1, "",
     {"modern signer \"Ä Signer\", classic signer \"ä SIGNER\""}},
};

class Differences : public testing::TestWithParam<DifferenceRow> {};

TEST_P(Differences, NamesEachPairThatDisagrees) {
  const DifferenceRow& row = GetParam();
  FileVerdicts v;
  v.modern.bVerified = row.bModern;
  SignatureReport failed;  // a failed signature before the one that verified
  failed.strSigner = "Someone Else";
  // This name must not turn up in a line: the modern signer is taken from the first verified
  // signature, not from the first one.
  v.modern.signatures.push_back(failed);
  SignatureReport s;
  s.bVerified = row.bModern;
  s.strSigner = row.szModernSigner;
  v.modern.signatures.push_back(s);
  v.classic = Export(row.nClassic, row.szClassicName);
  v.system = Export(row.nSystem, row.szSystemName);
  FindDifferences(&v);
  EXPECT_EQ(v.differences, row.differences);
}

INSTANTIATE_TEST_SUITE_P(Rows, Differences, testing::ValuesIn(kRows),
                         [](const auto& row) { return std::string(row.param.szName); });

// Where the classic verdict differs, the certificate its rule took is
// named: a serial number alone may take a certificate the SignerInfo does
// not name.
TEST(Differences, NameTheCertificateTheClassicRuleTook) {
  // The modern verdict starts as not verified and the system's as unavailable, which leaves one
  // pair and so one line.
  FileVerdicts v;
  v.classic = Export(1, "ACME SIGNER");
  v.classic.strCertificate = "Acme Signer";
  v.classic.bBySerial = true;
  FindDifferences(&v);
  EXPECT_EQ(v.differences, std::vector<std::string>({"modern not verified, classic verified (the "
                                                     "classic rule took certificate \"Acme "
                                                     "Signer\" by serial number alone)"}));
  // The same object is used again: the fresh answer resets bBySerial to false, and the line from
  // the first call must be gone.
  v.classic = Export(0, "");
  v.classic.strCertificate = "Acme Timestamp";
  v.modern.bVerified = true;
  FindDifferences(&v);
  EXPECT_EQ(v.differences, std::vector<std::string>({"modern verified, classic not verified (the "
                                                     "classic rule took certificate \"Acme "
                                                     "Timestamp\" as the end of its issuer run)"}));
}

TEST(Differences, NoneForAnUnreadableFile) {
  FileVerdicts v;
  v.bReadable = false;
  // For a readable file this would differ from the unverified modern verdict, so the empty result
  // comes from bReadable alone.
  v.classic = Export(1, "X");
  FindDifferences(&v);
  EXPECT_TRUE(v.differences.empty());
}

}  // namespace
