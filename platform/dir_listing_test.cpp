/*
 * Checks CDirListing against real entries on disk. The fixture gives each test a temporary folder
 * of its own and the pattern that lists it; a test fills the folder, opens a pattern and steps
 * with Next until it returns false. Covered are names and kinds, failed and repeated Opens, full
 * paths, and patterns that name one entry.
 */
#include "platform/dir_listing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "platform/system_dir.h"

namespace fs = std::filesystem;

namespace {

class DirListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    // The random number in the name keeps test runs going on at the same time out of each other's
    // folders.
    m_dir = fs::temp_directory_path() / ("tv-dirlist-" + std::to_string(rd()));
    fs::create_directories(m_dir);
  }
  void TearDown() override {
    std::error_code ec;
    // With the error_code overload a failed removal does not throw, so leftovers do not fail the
    // test.
    fs::remove_all(m_dir, ec);
  }
  String16 Pattern() const {
    String16 str = m_dir.u16string();
    str += PATH_SEPARATOR;
    str += u"*.*";
    return str;
  }
  fs::path m_dir;
};

TEST_F(DirListingTest, DeliversEveryEntryWithItsKind) {
  std::ofstream(m_dir / "a.cat") << "x";
  std::ofstream(m_dir / "noext") << "y";
  std::ofstream(m_dir / u"\u4e2d\u6587.CAT") << "z";
  fs::create_directory(m_dir / "sub.cat");

  // Keyed by name because the system picks the order of delivery; "sub.cat" shows that the kind
  // does not come from the extension.
  std::map<String16, bool> seen;
  CDirListing listing;
  ASSERT_TRUE(listing.Open(Pattern().c_str()));
  while (listing.Next()) seen[listing.Name()] = listing.IsDirectory();
  EXPECT_FALSE(listing.Next());  // stays at the end

  std::map<String16, bool> expected = {
      {u".", true}, {u"..", true}, {u"a.cat", false}, {u"noext", false},
      {u"\u4e2d\u6587.CAT", false}, {u"sub.cat", true}};
  EXPECT_EQ(seen, expected);
}

TEST_F(DirListingTest, MissingFolderCannotBeListed) {
  String16 pattern = (m_dir / "absent").u16string();
  pattern += PATH_SEPARATOR;
  pattern += u"*.*";
  CDirListing listing;
  EXPECT_FALSE(listing.Open(pattern.c_str()));
  EXPECT_FALSE(listing.Next());
}

TEST_F(DirListingTest, ReopenStartsAfresh) {
  std::ofstream(m_dir / "one") << "1";
  CDirListing listing;
  int nFirst = 0, nSecond = 0;
  ASSERT_TRUE(listing.Open(Pattern().c_str()));
  while (listing.Next()) ++nFirst;
  ASSERT_TRUE(listing.Open(Pattern().c_str()));
  while (listing.Next()) ++nSecond;
  // The file "one" plus "." and ".."; a second count of 0 would mean that Open had kept the old
  // position.
  EXPECT_EQ(nFirst, 3);
  EXPECT_EQ(nSecond, 3);
}

// Each entry's full path is the pattern's folder and its name; a pattern
// that names one entry lists that entry alone.
TEST_F(DirListingTest, FullPathsAndPatternsNamingOneEntry) {
  std::ofstream(m_dir / "a.cat") << "x";
  fs::create_directory(m_dir / "sub");
  String16 strFolder = Pattern();
  strFolder.resize(strFolder.size() - 3);  // without "*.*"

  CDirListing listing;
  ASSERT_TRUE(listing.Open(Pattern().c_str()));
  int nDots = 0;
  while (listing.Next()) {
    EXPECT_EQ(listing.FullPath(), strFolder + listing.Name());
    if (listing.IsDots()) ++nDots;
  }
  EXPECT_EQ(nDots, 2);

  struct Row {
    const char16_t* pszName;
    bool bFound;
    bool bDirectory;
  };
  // One listing object serves the three rows, so "absent" is opened right after "sub" succeeded:
  // Next must then return false, not repeat the earlier entry.
  for (const Row& row : {Row{u"a.cat", true, false}, Row{u"sub", true, true},
                         Row{u"absent", false, false}}) {
    SCOPED_TRACE(String16ToUtf8(row.pszName));
    String16 strPath = strFolder + row.pszName;
    ASSERT_EQ(listing.Open(strPath.c_str()), row.bFound);
    if (!row.bFound) {
      EXPECT_FALSE(listing.Next());
      continue;
    }
    ASSERT_TRUE(listing.Next());
    EXPECT_EQ(String16(listing.Name()), row.pszName);
    EXPECT_EQ(listing.IsDirectory(), row.bDirectory);
    EXPECT_FALSE(listing.IsDots());
    EXPECT_EQ(listing.FullPath(), strPath);
    EXPECT_FALSE(listing.Next());
  }
}

}  // namespace
