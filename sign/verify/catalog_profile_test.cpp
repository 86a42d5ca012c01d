// The catalog search under both profiles against real catalogs (made by
// tests/signing/make_modern_fixtures.sh and signed by osslsigncode): one
// listing its members by SHA-1, one by SHA-256. The modern profile finds a
// file in either; the classic one only in the SHA-1 catalog.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/system_dir.h"
#include "sign/digest/sha256.h"
#include "sign/result_codes.h"
#include "sign/verify/catalog_search.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

fs::path ModernFixtures() {
  const char* pszBinary = std::getenv("TV_BINARY_DIR");
  return fs::path(pszBinary != nullptr ? pszBinary : ".") / "fixtures" / "modern";
}

Bytes ReadAll(const fs::path& path) {
  std::FILE* pFile = std::fopen(path.string().c_str(), "rb");
  Bytes bytes;
  if (pFile == nullptr) return bytes;
  uint8_t buffer[65536];
  for (size_t cb; (cb = std::fread(buffer, 1, sizeof buffer, pFile)) != 0;)
    bytes.insert(bytes.end(), buffer, buffer + cb);
  std::fclose(pFile);
  return bytes;
}

String16 PatternOf(const std::string& strCatalog) {
  const fs::path folder = ModernFixtures() / ("sysdir-" + strCatalog) / "CatRoot" /
                          "{F750E6C3-38EE-11D1-85E5-00C04FC295EE}";
  return (folder / "*.*").u16string();
}

struct ProfileRow {
  const char* szFile;
  const char* szCatalog;  // sysdir-<name> holds <name>.cat alone
  int nClassic;           // SearchCatalogFolderFor answers SIGN_OK (1) or not (0)
  int nModern;
};

void PrintTo(const ProfileRow& row, std::ostream* os) { *os << row.szFile << " in " << row.szCatalog; }

const ProfileRow kRows[] = {
    {"cat32.exe", "sha256", 0, 1},     {"cat64.exe", "sha256", 0, 1},
    {"cat-notes.txt", "sha256", 0, 1}, {"cat-unlisted.exe", "sha256", 0, 0},
    {"cat32.exe", "sha1", 1, 1},       {"cat64.exe", "sha1", 1, 1},
    {"cat-notes.txt", "sha1", 1, 1},   {"cat-unlisted.exe", "sha1", 0, 0},
};

class CatalogProfile : public testing::TestWithParam<ProfileRow> {};

TEST_P(CatalogProfile, FindsByTheDigestItsProfileKnows) {
  const ProfileRow& row = GetParam();
  const Bytes file = ReadAll(ModernFixtures() / row.szFile);
  ASSERT_FALSE(file.empty());
  CatalogDigests digests = {};
  ASSERT_EQ(ComputeCatalogDigests(file.data(), uint32_t(file.size()), &digests), 1);
  // The SHA-1 half is the export's catalog digest.
  uint8_t sha1[20];
  ASSERT_EQ(ComputeCatalogDigest(file.data(), uint32_t(file.size()), sha1), 1);
  EXPECT_EQ(Bytes(sha1, sha1 + 20), Bytes(digests.pbSha1, digests.pbSha1 + 20));

  const String16 strPattern = PatternOf(row.szCatalog);
  String16 strFound;
  EXPECT_EQ(SearchCatalogFolderFor(strPattern.c_str(), digests, CATALOG_PROFILE_CLASSIC, &strFound) == SIGN_OK,
            row.nClassic == 1);
  strFound.clear();
  const int nModern = SearchCatalogFolderFor(strPattern.c_str(), digests, CATALOG_PROFILE_MODERN, &strFound);
  EXPECT_EQ(nModern == SIGN_OK, row.nModern == 1);
  EXPECT_EQ(strFound, nModern == SIGN_OK ? Utf8ToString16(std::string(row.szCatalog) + ".cat") : String16());
  // The classic search of one digest answers as the classic profile.
  EXPECT_EQ(SearchCatalogFolder(strPattern.c_str(), sha1) == SIGN_OK, row.nClassic == 1);
}

INSTANTIATE_TEST_SUITE_P(Files, CatalogProfile, testing::ValuesIn(kRows), [](const auto& row) {
  std::string name = std::string(row.param.szFile) + "_in_" + row.param.szCatalog;
  for (char& c : name) if (c == '-' || c == '.') c = '_';
  return name;
});

// A plain file's SHA-256 is the digest of all of it.
TEST(CatalogDigestsOfPlainFile, Sha256OfTheWholeFile) {
  const Bytes text = {'n', 'o', 't', 'e', 's', '\n'};
  CatalogDigests digests = {};
  ASSERT_EQ(ComputeCatalogDigests(text.data(), uint32_t(text.size()), &digests), 1);
  uint8_t expected[32];
  Sha256Context::DigestBuffer(text.data(), text.size(), expected);
  EXPECT_EQ(Bytes(digests.pbSha256, digests.pbSha256 + 32), Bytes(expected, expected + 32));
}

}  // namespace
