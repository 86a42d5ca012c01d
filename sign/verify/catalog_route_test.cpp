/*
 * Tests the catalog lookup from its single decisions, such as whether bytes count as a PE image
 * and which digest stands for them, up to the whole route from a path on disk. Small builders make
 * the images, HandDigest works out the expected digest apart from the code under test, and
 * CSystemCatalog keeps a catalog in the system folder for the length of a scope. That object has
 * to exist before the lookup runs, and the tests share its folder, so a catalog left behind could
 * turn a later miss into a hit. Cases about names and broken catalogs search scratch folders
 * instead.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>

#include "sign/result_codes.h"
#include "sign/verify/catalog_builder.h"
#include "sign/verify/catalog_search.h"
#include "sign/verify/catalog_test_folder.h"
#include "sign/verify/own_route.h"
#include "samples/pe_builder.h"

namespace fs = std::filesystem;

namespace {

// A catalog listing the digests, as the walk tests build them.
Bytes CatalogListing(std::initializer_list<Bytes> digests) {
  CatalogLayout layout;
  // Each digest becomes a member of its own, in the order given, so a test can place a wrong
  // digest ahead of the right one.
  for (const Bytes& digest : digests) layout.members.push_back({digest});
  return BuildCatalog(layout);
}

// A PE image as the catalog route takes it: 4D 5A 90 00, no certificate
// table, cbFile bytes in all.
Bytes PeImage(uint32_t cbFile, bool bPe32Plus = false) {
  TestSignedLayout layout;
  layout.bPe32Plus = bPe32Plus;
  layout.cbTable = 0;
  layout.cbBody = 0;
  Bytes image = BuildSignedTestImage(layout);
  // The fill is 5C rather than zero, so file bytes at the end cannot be mistaken for the digest's
  // zero padding.
  image.resize(cbFile, 0x5C);
  image[2] = 0x90;
  image[3] = 0x00;
  return image;
}

// The smallest layout: NT headers right after the DOS header, at 64.
Bytes SmallImage(uint32_t cbFile) {
  // The headers end at 64 + 248 = 312, inside both 319 and 320 bytes, so the Size319 row can fail
  // only on the minimum size.
  Bytes b(cbFile, 0x11);
  b[0] = 0x4D;
  b[1] = 0x5A;
  b[2] = 0x90;
  b[3] = 0x00;
  PutLe32(b, 0x3C, 64);
  PutLe32(b, 64, 0x4550);
  PutLe16(b, 64 + 6, 1);
  return b;
}

// File offset of the certificate table's directory entry. The optional header starts 24 bytes
// after the PE signature, and its magic 0x20B (bytes 0B 02) marks PE32+, whose directories begin
// 16 bytes later than those of PE32. With NT headers at 0x80 a PE32 entry is at 128 + 152 = 280.
// The image must hold its headers in full, as nothing is checked here.
uint32_t CertDirOf(const Bytes& image) {
  const uint32_t e = image[0x3C] | (image[0x3D] << 8) | (image[0x3E] << 16) | (uint32_t(image[0x3F]) << 24);
  const bool bPlus = image[e + 24] == 0x0B && image[e + 25] == 0x02;
  return e + (bPlus ? 168 : 152);
}

// Writes the entry's file offset, then its size, without touching the file's length. HandDigest
// leaves these eight bytes out, so a changed table alters its result only through the uEnd and
// cbPad the caller picks.
void SetTable(Bytes* pImage, uint32_t uTable, uint32_t cbTable) {
  const uint32_t d = CertDirOf(*pImage);
  PutLe32(*pImage, d, uTable);
  PutLe32(*pImage, d + 4, cbTable);
}

// The catalog digest of an image written out by hand: everything but the
// CheckSum and the directory entry up to uEnd, then cbPad zero bytes.
Bytes HandDigest(const Bytes& image, uint32_t uEnd, uint32_t cbPad) {
  // Two bytes of the header offset are enough for the images built here, whose headers lie below
  // 64 KiB.
  const uint32_t e = image[0x3C] | (image[0x3D] << 8);
  const uint32_t d = CertDirOf(image);
  Bytes message;
  for (uint32_t i = 0; i < uEnd; ++i) {
    // For a PE32 image with headers at 0x80 this skips bytes 216 to 219 (CheckSum) and 280 to 287
    // (directory entry).
    if ((i >= e + 88 && i < e + 92) || (i >= d && i < d + 8)) continue;
    message.push_back(image[i]);
  }
  message.insert(message.end(), cbPad, 0);
  return Sha1Of(message);
}

// LookupImageInCatalogs over an exact-size heap copy of the file.
int Lookup(const Bytes& file, int* pbFound) {
  // A vector may keep spare capacity behind its last byte, which would hide a read past the end
  // from a memory checker; this block ends exactly where the file does.
  auto pb = std::make_unique<uint8_t[]>(file.size());
  std::copy(file.begin(), file.end(), pb.get());
  return LookupImageInCatalogs(pb.get(), uint32_t(file.size()), pbFound);
}

// A catalog of its own in the system catalog folder, removed afterwards.
class CSystemCatalog {
 public:
  explicit CSystemCatalog(const Bytes& catalog) {
    static std::atomic<int> s_nNext{0};
    // SystemCatalogFolder also makes sure the folder exists and is the one the search reads, so a
    // lookup made after this constructor sees the catalog.
    m_path = SystemCatalogFolder() /
             ("tv-route-test-" + std::to_string(s_nNext++) + "-" + std::to_string(Unique()) + ".cat");
    WriteFileBytes(m_path, catalog);
  }
  ~CSystemCatalog() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove(m_path, ec);
  }
  // A copy would remove the same file a second time, and could do so while the other object still
  // needs it.
  CSystemCatalog(const CSystemCatalog&) = delete;
  CSystemCatalog& operator=(const CSystemCatalog&) = delete;

 private:
  // One random number per process keeps names apart between test programs sharing the folder,
  // while the counter keeps them apart within one.
  static unsigned Unique() {
    static const unsigned s_n = std::random_device()();
    return s_n;
  }
  fs::path m_path;
};

// Rows hold a builder instead of bytes, so the image is made inside the test that uses it.
struct IsPeCase {
  const char* pszName;
  std::function<Bytes()> build;
  int nExpected;
};

class IsPeImageForCatalogTest : public ::testing::TestWithParam<IsPeCase> {};

TEST_P(IsPeImageForCatalogTest, Decides) {
  const Bytes file = GetParam().build();
  auto pb = std::make_unique<uint8_t[]>(file.size());
  std::copy(file.begin(), file.end(), pb.get());
  EXPECT_EQ(IsPeImageForCatalog(pb.get(), uint32_t(file.size())), GetParam().nExpected);
}

const IsPeCase IS_PE_CASES[] = {
    {"Pe32", [] { return PeImage(500); }, 1},
    {"Pe32Plus", [] { return PeImage(500, true); }, 1},
    // NT headers at 64, so that only the size decides.
    {"Size320", [] { return SmallImage(320); }, 1},
    {"Size319", [] { return SmallImage(319); }, 0},
    {"HeadersEndAtFileEnd", [] {
       Bytes b = PeImage(500);
       // The last place the headers fit: 252 + 248 = 500, the file size. Signature and section
       // count are written again there because the header offset no longer points at the old ones.
       PutLe32(b, 0x3C, 500 - 248);
       PutLe32(b, 500 - 248, 0x4550);
       PutLe16(b, 500 - 248 + 6, 1);
       return b;
     }, 1},
    {"HeadersOneBytePastEnd", [] {
       Bytes b = PeImage(500);
       // 253 + 248 = 501, one more than the file holds.
       PutLe32(b, 0x3C, 500 - 247);
       return b;
     }, 0},
    {"LfanewNearFourGiB", [] {
       Bytes b = PeImage(500);
       // Adding 248 in 32 bits would wrap to 0x78, which is below 500, so a bounds check done by
       // plain addition would let this offset through.
       PutLe32(b, 0x3C, 0xFFFFFF80);
       return b;
     }, 0},
    {"MzWithOtherBlockCount", [] {
       Bytes b = PeImage(500);
       b[2] = 0x50;
       return b;
     }, 0},
    {"PeSignatureWithoutZeros", [] {
       Bytes b = PeImage(500);
       // Third byte of the signature at 0x80: "PE" still stands, but the two zeros after it do
       // not.
       b[0x82] = 1;
       return b;
     }, 0},
    {"NoSections", [] {
       Bytes b = PeImage(500);
       PutLe16(b, 0x80 + 6, 0);
       return b;
     }, 0},
};

// The row names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Files, IsPeImageForCatalogTest, ::testing::ValuesIn(IS_PE_CASES),
                         [](const auto& row) { return std::string(row.param.pszName); });

// Which digest a catalog must list for the file to be found, and a near
// miss that must not find it.
struct DigestCase {
  const char* pszName;
  std::function<Bytes()> build;
  std::function<Bytes(const Bytes&)> listed;
  std::function<Bytes(const Bytes&)> nearMiss;
};

// Zero bytes needed to reach a multiple of 8: 1003 % 8 is 3, giving 5. The outer remainder turns
// the 8 of an even size such as 1000 into 0.
uint32_t PadFor(size_t cb) { return uint32_t((8 - cb % 8) % 8); }

std::vector<DigestCase> DigestCases() {
  std::vector<DigestCase> rows;
  // Sizes 1000..1008: no padding at 1000 and 1008, 1 to 7 zero bytes
  // between; the near miss leaves the padding out (or adds 8 bytes).
  static const char* const NAMES[] = {"Pad0", "Pad7", "Pad6", "Pad5", "Pad4",
                                      "Pad3", "Pad2", "Pad1", "Pad0Again"};
  for (uint32_t i = 0; i <= 8; ++i) {
    const uint32_t cb = 1000 + i;
    // cb is captured by value because the builder runs long after the loop has ended.
    rows.push_back({NAMES[i], [cb] { return PeImage(cb); },
                    [](const Bytes& f) { return HandDigest(f, uint32_t(f.size()), PadFor(f.size())); },
                    [](const Bytes& f) {
                      const uint32_t cbPad = PadFor(f.size());
                      // Where no padding is due, leaving it out would give the listed digest
                      // again, so eight zero bytes are added instead.
                      return HandDigest(f, uint32_t(f.size()), cbPad == 0 ? 8 : 0);
                    }});
  }
  rows.push_back({"Pe32PlusPad3", [] { return PeImage(1005, true); },
                  [](const Bytes& f) { return HandDigest(f, uint32_t(f.size()), 3); },
                  [](const Bytes& f) { return HandDigest(f, uint32_t(f.size()), 0); }});
  // A certificate table at the end is left out, and nothing is padded.
  rows.push_back({"TableAtEnd", [] {
                    Bytes b = PeImage(1003);
                    // 990 + 13 = 1003, so the table ends with the file and the digest stops at
                    // 990.
                    SetTable(&b, 990, 13);
                    return b;
                  },
                  [](const Bytes& f) { return HandDigest(f, 990, 0); },
                  [](const Bytes& f) { return HandDigest(f, uint32_t(f.size()), 5); }});
  // An empty table entry size with the offset at the end of the file.
  rows.push_back({"EmptyTableAtEnd", [] {
                    Bytes b = PeImage(1003);
                    // The offset alone counts as a set table here: 1003 + 0 is the end of the
                    // file, so all bytes are hashed but the 5 padding bytes are not added.
                    SetTable(&b, 1003, 0);
                    return b;
                  },
                  [](const Bytes& f) { return HandDigest(f, uint32_t(f.size()), 0); },
                  [](const Bytes& f) { return HandDigest(f, uint32_t(f.size()), 5); }});
  // No table, but a size field larger than the file: no padding.
  rows.push_back({"SizeFieldAboveFileNoPad", [] {
                    Bytes b = PeImage(1003);
                    SetTable(&b, 0, 5000);
                    return b;
                  },
                  [](const Bytes& f) { return HandDigest(f, uint32_t(f.size()), 0); },
                  [](const Bytes& f) { return HandDigest(f, uint32_t(f.size()), 5); }});
  // "MZ" without 90 00 is a plain file to this route.
  rows.push_back({"MzWithOtherBlockCountIsPlain", [] {
                    Bytes b = PeImage(1003);
                    b[2] = 0x50;
                    return b;
                  },
                  [](const Bytes& f) { return Sha1Of(f); },
                  [](const Bytes& f) {
                    Bytes pe = f;
                    // The near miss restores the 90 and takes the PE digest, which is what a check
                    // of "MZ" alone would have led to.
                    pe[2] = 0x90;
                    return HandDigest(pe, uint32_t(pe.size()), 5);
                  }});
  rows.push_back({"TextFileIsPlain", [] {
                    std::string text = "@echo off\r\necho hello\r\n";
                    return Bytes(text.begin(), text.end());
                  },
                  [](const Bytes& f) { return Sha1Of(f); },
                  [](const Bytes& f) {
                    Bytes other = f;
                    other.back() ^= 1;
                    return Sha1Of(other);
                  }});
  return rows;
}

class CatalogDigestTest : public ::testing::TestWithParam<DigestCase> {};

TEST_P(CatalogDigestTest, FoundByItsDigestOnly) {
  const DigestCase& row = GetParam();
  const Bytes file = row.build();
  const Bytes listed = row.listed(file);
  const Bytes nearMiss = row.nearMiss(file);
  // Equal digests would make the two lookups below contradict each other, so a badly chosen row
  // stops here.
  ASSERT_NE(listed, nearMiss);
  uint8_t pbComputed[20];
  ASSERT_EQ(ComputeCatalogDigest(file.data(), uint32_t(file.size()), pbComputed), 1);
  EXPECT_EQ(Bytes(pbComputed, pbComputed + 20), listed);
  int bFound = -1;
  {
    // The block removes this catalog before the next one is written.
    CSystemCatalog catalog(CatalogListing({nearMiss}));
    EXPECT_EQ(Lookup(file, &bFound), SIGN_NOT_IN_CATALOG);
    EXPECT_EQ(bFound, 0);
  }
  {
    // The near miss comes first, so the walk has to go on past a member that does not match.
    CSystemCatalog catalog(CatalogListing({nearMiss, listed}));
    EXPECT_EQ(Lookup(file, &bFound), SIGN_OK);
    EXPECT_EQ(bFound, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, CatalogDigestTest, ::testing::ValuesIn(DigestCases()),
                         [](const auto& row) { return std::string(row.param.pszName); });

// A set table that does not end at the end of the file, or starts inside
// the headers the digest leaves out: 0 with the flag clear, and no catalog
// is read (a search would answer 264 or 265).
struct SkipCase {
  const char* pszName;
  uint32_t uTable;
  uint32_t cbTable;
};

// The file is 1003 bytes long. The first two rows end at 1002 and 1004, and the third wraps to 89
// in 32 bits. The last two end exactly at 1003 but start too early: at 284, inside the entry at
// 280 to 287, and at 1.
const SkipCase SKIP_CASES[] = {
    {"TableEndsBeforeFileEnd", 990, 12},
    {"TableEndsAfterFileEnd", 990, 14},
    {"TableSumWraps", 990, 0xFFFFFFFF - 900},
    {"TableInsideDirectoryEntry", 0x80 + 152 + 4, 1003 - (0x80 + 152 + 4)},
    {"TableAtStartOfFile", 1, 1002},
};

class CatalogSkipTest : public ::testing::TestWithParam<SkipCase> {};

TEST_P(CatalogSkipTest, AnswersNotFoundWithoutSearching) {
  Bytes file = PeImage(1003);
  SetTable(&file, GetParam().uTable, GetParam().cbTable);
  // Listed under every digest it might be given, to show none is looked up.
  CSystemCatalog catalog(CatalogListing({HandDigest(file, uint32_t(file.size()), 5),
                                         HandDigest(file, uint32_t(file.size()), 0),
                                         Sha1Of(file)}));
  int bFound = -1;
  EXPECT_EQ(Lookup(file, &bFound), SIGN_OK);
  EXPECT_EQ(bFound, 0);
  uint8_t pbComputed[20];
  // This 0 is what makes the lookup stop before the folder; pbComputed is not looked at.
  EXPECT_EQ(ComputeCatalogDigest(file.data(), uint32_t(file.size()), pbComputed), 0);
}

INSTANTIATE_TEST_SUITE_P(Tables, CatalogSkipTest, ::testing::ValuesIn(SKIP_CASES),
                         [](const auto& row) { return std::string(row.param.pszName); });

// Names the folder search takes as catalogs, and names it passes over.
struct NameCase {
  const char* pszName;
  const char* pszFile;
  int nExpected;
};

// Every row writes the same valid catalog, so only the name decides. ".cat" fails because a name
// needs at least five characters, and "member.cat.bak" because only the last four are compared.
const NameCase NAME_CASES[] = {
    {"Lower", "member.cat", SIGN_OK},
    {"Upper", "MEMBER.CAT", SIGN_OK},
    {"Mixed", "member.Cat", SIGN_OK},
    {"FiveCharacters", "x.cat", SIGN_OK},
    {"OnlyTheExtension", ".cat", SIGN_NOT_IN_CATALOG},
    {"OtherExtension", "member.cab", SIGN_NOT_IN_CATALOG},
    {"ExtensionNotLast", "member.cat.bak", SIGN_NOT_IN_CATALOG},
    {"NoDot", "membercat", SIGN_NOT_IN_CATALOG},
};

class CatalogNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(CatalogNameTest, SearchesOnlyCatalogNames) {
  const Bytes digest = Sha1Of(Bytes{1, 2, 3});
  const fs::path folder = MakeScratchFolder("catnames");
  WriteFileBytes(folder / GetParam().pszFile, CatalogListing({digest}));
  const String16 pattern = (folder / "*.*").u16string();
  EXPECT_EQ(SearchCatalogFolder(pattern.c_str(), digest.data()), GetParam().nExpected);
  fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Names, CatalogNameTest, ::testing::ValuesIn(NAME_CASES),
                         [](const auto& row) { return std::string(row.param.pszName); });

// An empty, a halved and a junk catalog, and a directory with a catalog's name, must each count as
// listing nothing. The first search shows that none of them turns into an error, the second that a
// good catalog beside them is still found.
TEST(CatalogFolderTest, BrokenCatalogsArePassedOver) {
  const Bytes digest = Sha1Of(Bytes{4, 5, 6});
  const fs::path folder = MakeScratchFolder("catbroken");
  const String16 pattern = (folder / "*.*").u16string();
  const Bytes good = CatalogListing({digest});
  WriteFileBytes(folder / "empty.cat", Bytes());
  WriteFileBytes(folder / "cut.cat", Bytes(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2)));
  WriteFileBytes(folder / "junk.cat", Bytes(4096, 0x30));
  fs::create_directory(folder / "folder.cat");
  EXPECT_EQ(SearchCatalogFolder(pattern.c_str(), digest.data()), SIGN_NOT_IN_CATALOG);
  WriteFileBytes(folder / "good.cat", good);
  EXPECT_EQ(SearchCatalogFolder(pattern.c_str(), digest.data()), SIGN_OK);
  fs::remove_all(folder);
}

TEST(CatalogFolderTest, MissingFolderCannotBeListed) {
  const fs::path folder = MakeScratchFolder("catmissing");
  // The scratch folder exists but "absent" below it does not, so opening the listing is what
  // fails.
  const String16 pattern = (folder / "absent" / "*.*").u16string();
  const Bytes digest = Sha1Of(Bytes{7});
  EXPECT_EQ(SearchCatalogFolder(pattern.c_str(), digest.data()), SIGN_CATALOG_DIR_UNREADABLE);
  fs::remove_all(folder);
}

TEST(CatalogFolderTest, NoSystemDirectoryCannotBeListed) {
  // Has to stay alive across the search, since its destructor puts the system directory back.
  CNoSystemDirectory noSystemDir;
  if (!noSystemDir.Active()) GTEST_SKIP() << "the system directory cannot be taken away here";
  const Bytes digest = Sha1Of(Bytes{8});
  EXPECT_EQ(SearchCatalogStore(digest.data()), SIGN_CATALOG_DIR_UNREADABLE);
}

TEST(CatalogFolderTest, CatalogListsDigestReadsTheFile) {
  const Bytes digest = Sha1Of(Bytes{9});
  const fs::path folder = MakeScratchFolder("catfile");
  // The digest is the second member, so a match takes a walk past the first.
  WriteFileBytes(folder / "a.cat", CatalogListing({Sha1Of(Bytes{1}), digest}));
  const String16 path = (folder / "a.cat").u16string();
  const String16 missing = (folder / "b.cat").u16string();
  EXPECT_EQ(CatalogListsDigest(path.c_str(), digest.data()), 1);
  EXPECT_EQ(CatalogListsDigest(path.c_str(), Sha1Of(Bytes{2}).data()), 0);
  // A catalog that cannot be opened gives the same 0 as one that does not list the digest.
  EXPECT_EQ(CatalogListsDigest(missing.c_str(), digest.data()), 0);
  fs::remove_all(folder);
}

// The whole route from a path.
TEST(CheckCatalogRouteTest, AnswersForFilesOnDisk) {
  const fs::path folder = MakeScratchFolder("catroute");
  const Bytes listedFile = PeImage(1234);
  const Bytes otherFile = PeImage(1235);
  WriteFileBytes(folder / "listed.dll", listedFile);
  WriteFileBytes(folder / "other.dll", otherFile);
  WriteFileBytes(folder / "empty.dll", Bytes());
  // 1234 % 8 is 2, so the listed digest carries 6 zero bytes. The catalog goes to the system
  // folder, not beside the files.
  CSystemCatalog catalog(CatalogListing({HandDigest(listedFile, 1234, 6)}));

  struct {
    const char* pszName;
    int nResult;
    int bFound;
  } const rows[] = {
      {"listed.dll", SIGN_OK, 1},
      {"other.dll", SIGN_NOT_IN_CATALOG, 0},
      {"empty.dll", SIGN_FILE_MAPPING_FAILED, 0},
      {"absent.dll", SIGN_FILE_OPEN_FAILED, 0},
      {"", SIGN_FILE_OPEN_FAILED, 0},  // the folder itself
  };
  for (const auto& row : rows) {
    const String16 path = (folder / row.pszName).u16string();
    // Starting from -1 shows that the route clears the flag itself, even when the file cannot be
    // opened or mapped.
    int bFound = -1;
    EXPECT_EQ(CheckCatalogRoute(path.c_str(), &bFound), row.nResult) << row.pszName;
    EXPECT_EQ(bFound, row.bFound) << row.pszName;
  }
  fs::remove_all(folder);
}

}  // namespace
