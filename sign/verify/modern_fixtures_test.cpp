// The table of signed images and catalogs that make_modern_fixtures.sh
// makes (verdicts.tsv): what CheckFileSign_Own answers for each, with the
// fixtures' root as the registry's only root and, for catalog rows, the
// row's catalog as the only one in the system catalog folder.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ansi_text.h"
#include "platform/text16.h"
#include "sign/api/export_core.h"
#include "sign/api/own_routes.h"
#include "sign/api/sign.h"
#include "sign/pkcs7/root_store.h"
#include "sign/pkcs7/test_registry.h"
#include "sign/verify/catalog_test_folder.h"
#include "sign/verify/own_route.h"
#include "sign/verify/modern_verify.h"

namespace fs = std::filesystem;

namespace {

// One row of verdicts.tsv.
struct FixtureRow {
  std::string strKind;     // "image" or "catalog"
  std::string strFile;
  std::string strCatalog;  // "-" for image rows
  std::string strModern;   // "verified" or "failed"
  std::string strSignatures;  // DIGEST:verified|failed|unsupported[@TIME] ..., or "-"
  int nClassic = -1;       // CheckFileSign_Own's answer
  uint32_t dwClassicStatus = 0;
  std::string strClassicName;  // the name delivered on 1
  bool bOsslJudges = false;
  std::string strNote;
  std::string strReason;   // words a signature's reason or timestamp must hold ("" none)

  std::string Label() const { return strKind == "catalog" ? strCatalog + ":" + strFile : strFile; }
};

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, '\t')) fields.push_back(field);
  if (!line.empty() && line.back() == '\t') fields.emplace_back();
  return fields;
}

// The rows of a tab-separated table with a header line, as maps from the
// header's names to the fields.
std::vector<std::map<std::string, std::string>> ReadTable(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::vector<std::map<std::string, std::string>> rows;
  if (!std::getline(in, line)) return rows;
  const std::vector<std::string> header = SplitTabs(line);
  while (std::getline(in, line)) {
    const std::vector<std::string> fields = SplitTabs(line);
    std::map<std::string, std::string> row;
    for (size_t i = 0; i < header.size() && i < fields.size(); ++i) row[header[i]] = fields[i];
    rows.push_back(row);
  }
  return rows;
}

std::vector<FixtureRow> ReadVerdicts() {
  std::vector<FixtureRow> rows;
  for (auto& fields : ReadTable(FixturePath("modern", "verdicts.tsv"))) {
    FixtureRow row;
    row.strKind = fields["kind"];
    row.strFile = fields["file"];
    row.strCatalog = fields["catalog"];
    row.strModern = fields["modern"];
    row.strSignatures = fields["signatures"];
    row.nClassic = std::stoi(fields["classic"]);
    row.dwClassicStatus = uint32_t(std::stoul(fields["classic_status"]));
    row.strClassicName = fields["classic_name"];
    row.bOsslJudges = fields["oss"] == "yes";
    row.strNote = fields["note"];
    row.strReason = fields["reason"];
    rows.push_back(row);
  }
  return rows;
}

// The fixtures' root as the registry's only root.
class ModernFixtures : public testing::Test {
 protected:
  void SetUp() override {
    m_rows = ReadVerdicts();
    ASSERT_GE(m_rows.size(), 20u) << "fixtures missing: is TV_BINARY_DIR set?";
    const std::vector<uint8_t> root = ReadFileBytes(FixturePath("modern", "root.der"));
    ASSERT_FALSE(root.empty());
    m_blob = MakeRootBlob(root, true);
    m_registry.AddKey(ROOT_STORE_KEY, Thumbprint(root), &m_blob);
  }

  // Puts the row's catalog alone into the system catalog folder while the
  // object lives; nothing for image rows.
  class CCatalogInPlace {
   public:
    explicit CCatalogInPlace(const FixtureRow& row) {
      if (row.strKind != "catalog") return;
      const fs::path folder = SystemCatalogFolder();
      for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_NE(entry.path().extension(), ".cat") << "a catalog left behind: " << entry.path();
      m_path = folder / ("tv-modern-" + row.strCatalog);
      fs::copy_file(FixturePath("modern", "catalogs/" + row.strCatalog), m_path,
                    fs::copy_options::overwrite_existing);
    }
    ~CCatalogInPlace() {
      std::error_code ec;
      if (!m_path.empty()) fs::remove(m_path, ec);
    }

   private:
    fs::path m_path;
  };

  CTestRegistry m_registry;
  std::vector<uint8_t> m_blob;
  std::vector<FixtureRow> m_rows;
};

// The classic profile is what the export answers today: MD5 and SHA-1 only,
// no extended key usage, no time, the first certificate-table entry only,
// SHA-1 catalog members only.
TEST_F(ModernFixtures, ClassicAnswersAsTabled) {
  SystemCatalogFolder();  // a system directory of the test's own, empty
  for (const FixtureRow& row : m_rows) {
    SCOPED_TRACE(row.Label());
    CCatalogInPlace catalog(row);
    const std::string path = FixturePath("modern", row.strFile);
    char szSigner[SIGN_SIGNER_BYTES];
    std::memset(szSigner, 0x7E, sizeof szSigner);
    uint32_t dwStatus = 0xFFFFFFFF;
    const int nAnswer = CheckFileSignOwn(OwnRoutes(), path.c_str(), szSigner, &dwStatus);
    EXPECT_EQ(nAnswer, row.nClassic);
    EXPECT_EQ(dwStatus, row.dwClassicStatus);
    if (nAnswer == 1) {
      EXPECT_EQ(std::string(szSigner), row.strClassicName);
    } else {
      EXPECT_EQ(szSigner[0], 0x7E) << "name written on 0";
    }
  }
}

// The expected modern verdicts against an independent verifier: where
// osslsigncode can judge a row, its word at build time says the same. A
// fixture that came out other than meant (a timestamp that did not land, a
// certificate valid at the wrong time) shows here.
TEST_F(ModernFixtures, ExpectationsAgreeWithOsslsigncode) {
  std::map<std::string, std::string> said;
  for (auto& fields : ReadTable(FixturePath("modern", "osslsigncode.tsv")))
    said[fields["file"]] = fields["osslsigncode"];
  size_t nJudged = 0;
  for (const FixtureRow& row : m_rows) {
    SCOPED_TRACE(row.Label());
    ASSERT_EQ(said.count(row.Label()), 1u) << "no osslsigncode row";
    const bool bVerified = row.strModern == "verified";
    if (!row.bOsslJudges) {
      EXPECT_FALSE(row.strNote.empty()) << "a row osslsigncode cannot judge says why";
      continue;
    }
    EXPECT_EQ(said[row.Label()], bVerified ? "ok" : "failed");
    ++nJudged;
  }
  EXPECT_GE(nJudged, 20u);
}

// The modern profile's word on every row: the file's verdict, and each
// signature it reports (entries, then nested signatures after their
// primary) as DIGEST:verified|failed|unsupported with @TIME when a verified
// timestamp gave the signing time, and ~bare when that timestamp is a
// countersignature over the bare digest. Every signature that did not verify says
// why. Catalog rows: the row's catalog alone in the system catalog folder.
TEST_F(ModernFixtures, ModernAnswersAsTabled) {
  SystemCatalogFolder();
  size_t nAsked = 0;
  for (const FixtureRow& row : m_rows) {
    SCOPED_TRACE(row.Label());
    CCatalogInPlace catalog(row);
    const String16 path = Utf8ToString16(FixturePath("modern", row.strFile));
    FileReport report;
    const int nResult = VerifyFileModern(path.c_str(), nullptr, &report);
    EXPECT_EQ(report.bVerified, row.strModern == "verified") << report.strReason;
    EXPECT_EQ(nResult == 0, report.bVerified);
    EXPECT_EQ(report.bCatalog, row.strKind == "catalog" && report.bVerified);
    EXPECT_EQ(report.strCatalog, report.bCatalog ? "tv-modern-" + row.strCatalog : "");
    std::string strSeen, strReasons;
    for (const SignatureReport& signature : report.signatures) {
      strReasons += signature.strReason + "; timestamp: " + signature.strTimestamp + "\n";
      if (!strSeen.empty()) strSeen += " ";
      strSeen += signature.strDigest + ":" +
                 (signature.bVerified ? "verified" : signature.bUnsupported ? "unsupported" : "failed");
      if (signature.bTimestamped) strSeen += "@" + std::to_string(signature.nSigningTime);
      if (signature.strTimestamp.find(BARE_COUNTERSIGNATURE_TEXT) != std::string::npos)
        strSeen += "~bare";
      EXPECT_EQ(signature.bVerified, signature.strReason.empty())
          << signature.strWhere << ": " << signature.strReason;
    }
    EXPECT_EQ(strSeen.empty() ? "-" : strSeen, row.strSignatures);
    EXPECT_NE(strReasons.find(row.strReason), std::string::npos) << strReasons;
    EXPECT_EQ(report.bVerified, report.strReason.empty()) << report.strReason;
    ++nAsked;
  }
  EXPECT_GE(nAsked, 29u);
}

}  // namespace
