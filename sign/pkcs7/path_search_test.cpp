#include "sign/pkcs7/path_search.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "sign/pkcs7/root_store.h"
#include "sign/pkcs7/test_registry.h"

namespace {

constexpr int64_t CHECK_TIME = 1700000000;  // 2023, inside every fixture's validity

// The modern fixtures' root as the registry's only root, and sets of the
// fixtures' certificates (make_modern_fixtures.sh names them), the signer
// first.
class PathSearch : public testing::Test {
 protected:
  void SetUp() override {
    const std::vector<uint8_t> root = ReadFileBytes(FixturePath("modern", "root.der"));
    ASSERT_FALSE(root.empty()) << "fixtures missing: is TV_BINARY_DIR set?";
    m_blob = MakeRootBlob(root, false);
    m_registry.AddKey(ROOT_STORE_KEY, Thumbprint(root), &m_blob);
    LoadRootStore(ROOT_STORE_KEY);
  }

  // Parses the bytes (kept alive by the fixture) and appends the record.
  void Add(std::vector<uint8_t> der) {
    const std::vector<uint8_t>& kept = m_bytes.emplace_back(std::move(der));
    CertificateRecord record;
    const uint8_t* pbNext = nullptr;
    ASSERT_TRUE(ParseCertificate(kept.data(), kept.data() + kept.size(), &record, &pbNext,
                                 PROFILE_MODERN));
    m_certificates.push_back(record);
  }
  void Add(const char* szName) { Add(ReadFileBytes(FixturePath("modern", std::string(szName) + ".der"))); }

  // A copy of the fixture whose signature value has byte nFromEnd (from
  // its end) changed: the same certificate, damaged.
  void AddDamaged(const char* szName, size_t nFromEnd = 1) {
    std::vector<uint8_t> der = ReadFileBytes(FixturePath("modern", std::string(szName) + ".der"));
    ASSERT_GT(der.size(), nFromEnd);
    der[der.size() - nFromEnd] ^= 0x01;
    Add(std::move(der));
  }

  bool Search(std::string* pstrReason, uint32_t* pnChecks) {
    ChainPolicy policy;
    policy.nProfile = PROFILE_MODERN;
    policy.nTime = CHECK_TIME;
    policy.pstrReason = pstrReason;
    policy.pnSignatureChecks = pnChecks;
    return SearchPathToRoot(m_certificates, &m_certificates[0], policy);
  }

  CTestRegistry m_registry;
  std::vector<uint8_t> m_blob;
  std::deque<std::vector<uint8_t>> m_bytes;
  std::vector<CertificateRecord> m_certificates;
};

struct PathRow {
  const char* szName;
  std::vector<const char*> certificates;  // the signer first; "~NAME": a damaged copy of NAME
  bool bTrusted;
  const char* szReason;   // words the reason holds ("" when trusted)
  int nChecks;            // certificate signatures computed, -1: not counted here
};

const PathRow kPathRows[] = {
    {"signer_then_issuer", {"forge-good", "forge-ca"}, true, "", 2},
    {"issuer_then_signer_in_the_set", {"forge-good", "root", "forge-ca"}, true, "", 2},
    // Two issuers of one name and key: the first leads nowhere (issued by a
    // root no one trusts), the second to the root.
    {"cross_signed_first_leads_nowhere", {"cross-signer", "cross-ca", "cross-ca-root"}, true, "", -1},
    {"cross_signed_dead_end_alone", {"cross-signer", "cross-ca"}, false,
     "\"Torvane Cross CA\": no trusted root and no issuer among the certificates", 1},
    // A damaged copy first does not hide the good one; an identical copy is
    // not tried twice.
    {"damaged_issuer_copy_first", {"forge-good", "~forge-ca", "forge-ca"}, true, "", 4},
    {"identical_issuer_twice", {"forge-good", "forge-ca", "forge-ca"}, true, "", 2},
    {"loop_of_two_authorities", {"loop-signer", "loop-a", "loop-b"}, false,
     "would stand twice in the path", 2},
    {"longer_than_the_bound",
     {"long-signer", "long8", "long7", "long6", "long5", "long4", "long3", "long2", "long1"}, false,
     "no trusted root within 8 certificates of the signer", 7},
    // An issuer that may not issue is refused before any signature is
    // computed.
    {"issuer_not_a_ca", {"under-ca-false", "ca-false", "forge-ca"}, false,
     "\"Torvane CA-False Issuer\" may not issue", 0},
    {"issuer_without_basic_constraints", {"under-no-bc", "no-bc", "forge-ca"}, false,
     "it has no basic constraints", 0},
    {"issuer_with_unknown_critical_extension", {"under-crit-ca", "crit-ca", "forge-ca"}, false,
     "has an extension marked critical", 0},
    {"name_inside_permitted", {"nc-inside", "nc-permit"}, true, "", 2},
    {"name_outside_permitted", {"nc-outside", "nc-permit"}, false,
     "\"Torvane NC Outside\" violates the name constraints of certificate \"Torvane NC Permit CA\": "
     "its subject name is outside the permitted subtrees",
     0},
    {"name_excluded", {"nc-excluded", "nc-exclude"}, false, "inside an excluded subtree", 0},
    {"name_not_excluded", {"nc-not-excluded", "nc-exclude"}, true, "", 2},
    {"critical_dns_constraint_not_processed", {"nc-under-dns", "nc-dns"}, false,
     "critical name constraints hold a dNSName subtree, which this check does not process", 0},
};

class PathSearchRows : public PathSearch, public testing::WithParamInterface<PathRow> {};

TEST_P(PathSearchRows, FindsAPathOrSaysWhyNot) {
  const PathRow& row = GetParam();
  for (const char* sz : row.certificates) {
    if (sz[0] == '~') {
      AddDamaged(sz + 1);
    } else {
      Add(sz);
    }
  }
  std::string strReason;
  uint32_t nChecks = 0;
  EXPECT_EQ(Search(&strReason, &nChecks), row.bTrusted) << strReason;
  if (row.bTrusted) {
    EXPECT_EQ(strReason, "");
  } else {
    EXPECT_NE(strReason.find(row.szReason), std::string::npos) << strReason;
  }
  if (row.nChecks >= 0) {
    EXPECT_EQ(nChecks, static_cast<uint32_t>(row.nChecks));
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, PathSearchRows, testing::ValuesIn(kPathRows),
                         [](const auto& row) { return std::string(row.param.szName); });

// When more than one path was tried, the reason names the longest and why
// it failed.
TEST_F(PathSearch, ReasonNamesTheClosestPathTried) {
  Add("cross-signer");
  Add("cross-ca");
  AddDamaged("cross-ca-root");
  std::string strReason;
  ASSERT_FALSE(Search(&strReason, nullptr));
  EXPECT_NE(strReason.find("no path to a trusted root (2 tried); the closest: "
                           "\"Torvane Cross Signer\" < \"Torvane Cross CA\": certificate "
                           "\"Torvane Cross CA\""),
            std::string::npos)
      << strReason;
}

// Many certificates of one name, each leading nowhere: the search stops at
// its bound on signatures instead of trying them all.
TEST_F(PathSearch, StopsAtItsBoundOnWork) {
  Add("forge-good");
  for (size_t n = 1; n <= 100; ++n) AddDamaged("forge-ca", n);
  std::string strReason;
  uint32_t nChecks = 0;
  EXPECT_FALSE(Search(&strReason, &nChecks));
  EXPECT_NE(strReason.find("gave up after"), std::string::npos) << strReason;
  EXPECT_LE(nChecks, PATH_MAX_SIGNATURE_CHECKS + 1);
  EXPECT_GE(nChecks, PATH_MAX_SIGNATURE_CHECKS);
}

}  // namespace
