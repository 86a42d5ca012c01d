/*
 * Checks the table locator, the digest ranges and the image digest against images built in memory
 * and against signed fixture files. The built images come from BuildSignedTestImage and have
 * header bytes changed where a test needs it; the offset that LocateCertificateTable finds then
 * serves as the end of the digested part. Expected offsets are worked out from the layout or read
 * from the raw bytes, apart from the code under test.
 */
#include "sign/verify/pe_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "sign/digest/sha1.h"
#include "sign/pkcs7/test_registry.h"
#include "samples/pe_builder.h"

using SignedLayout = TestSignedLayout;

namespace {

uint32_t FindTable(const std::vector<uint8_t>& b) {
  return LocateCertificateTable(b.data(), static_cast<uint32_t>(b.size()));
}

// Decodes the entry's little-endian offset field straight from the bytes, without the library's
// readers. The top byte is widened first, since shifting an int left by 24 could reach its sign
// bit.
uint32_t TableOffset(const std::vector<uint8_t>& b, const SignedLayout& lay) {
  return b[lay.CertificateDirectoryOffset()] | (b[lay.CertificateDirectoryOffset() + 1] << 8) | (b[lay.CertificateDirectoryOffset() + 2] << 16) |
         (static_cast<uint32_t>(b[lay.CertificateDirectoryOffset() + 3]) << 24);
}

// One row: change edits a freshly built valid image, and bFound says whether the locator must
// still accept it.
struct LocateCase {
  std::string name;
  bool bPe32Plus;
  std::function<void(std::vector<uint8_t>&, const SignedLayout&)> change;
  bool bFound;
};

class LocateTable : public testing::TestWithParam<LocateCase> {};

TEST_P(LocateTable, AcceptsOnlyATableEndingTheFile) {
  const LocateCase& c = GetParam();
  SignedLayout lay;
  lay.bPe32Plus = c.bPe32Plus;
  std::vector<uint8_t> b = BuildSignedTestImage(lay);
  c.change(b, lay);
  uint32_t T = FindTable(b);
  if (c.bFound) {
    EXPECT_EQ(T, TableOffset(b, lay));
    EXPECT_NE(T, 0u);
  } else {
    EXPECT_EQ(T, 0u);
  }
}

const auto kNoChange = [](std::vector<uint8_t>&, const SignedLayout&) {};

std::vector<LocateCase> LocateCases() {
  std::vector<LocateCase> cases;
  for (bool plus : {false, true}) {
    std::string tag = plus ? "Pe32Plus_" : "Pe32_";
    auto add = [&](std::string name, std::function<void(std::vector<uint8_t>&, const SignedLayout&)> f,
                   bool found) { cases.push_back({tag + name, plus, std::move(f), found}); };
    add("Valid", kNoChange, true);
    add("NotMz", [](auto& b, auto&) { b[1] = 'Y'; }, false);
    add("NotPe", [](auto& b, auto& lay) { b[lay.dwLfanew + 2] = 1; }, false);
    add("NoSections", [](auto& b, auto& lay) { PutLe16(b, lay.dwLfanew + 6, 0); }, false);
    add("TableOffsetZero", [](auto& b, auto& lay) { PutLe32(b, lay.CertificateDirectoryOffset(), 0); }, false);
    add("TableSizeZero", [](auto& b, auto& lay) { PutLe32(b, lay.CertificateDirectoryOffset() + 4, 0); }, false);
    add("ByteAfterTable", [](auto& b, auto&) { b.push_back(0); }, false);
    add("TableRunsPastEnd", [](auto& b, auto&) { b.pop_back(); }, false);
    // The sum is 0xFFFFFFF0 + size + 0x10, which is 2^32 + size: in 32 bits it would wrap to
    // exactly the file size and pass.
    add("TableSumWraps", [](auto& b, auto& lay) {
      PutLe32(b, lay.CertificateDirectoryOffset(), 0xFFFFFFF0);
      PutLe32(b, lay.CertificateDirectoryOffset() + 4, static_cast<uint32_t>(b.size()) + 0x10);
    }, false);
    add("LfanewHuge", [](auto& b, auto&) { PutLe32(b, 0x3C, 0xFFFFFF00); }, false);
    add("SectionTablePastEnd", [](auto& b, auto& lay) { PutLe16(b, lay.dwLfanew + 6, 40); }, false);
    // The table may start inside the headers; the locator does not judge
    // that, the signature check does.
    add("TableAtStartOfFile", [](auto& b, auto& lay) {
      PutLe32(b, lay.CertificateDirectoryOffset(), 8);
      PutLe32(b, lay.CertificateDirectoryOffset() + 4, static_cast<uint32_t>(b.size()) - 8);
    }, true);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(All, LocateTable, testing::ValuesIn(LocateCases()),
                         [](const auto& row) { return row.param.name; });

TEST(LocateTable, SizeAndHeaderBounds) {
  // 320 bytes is the least a signed image may be; at 319 nothing is read.
  SignedLayout lay;
  lay.dwLfanew = 0x10;  // NT headers overlapping the DOS header, as small as it gets
  lay.cbBody = 0;
  // 16 + 248 + 40 bytes of headers leave 16 for the table, which makes the file exactly 320 bytes.
  lay.cbTable = 320 - (0x10 + 248 + 40);
  std::vector<uint8_t> b = BuildSignedTestImage(lay);
  ASSERT_EQ(b.size(), 320u);
  EXPECT_NE(FindTable(b), 0u);
  std::vector<uint8_t> shorter(b.begin(), b.end() - 1);
  // The entry's size shrinks to 15 with the file, so the table still ends where the file does, 304
  // + 15 = 319, and only the minimum size can refuse it.
  PutLe32(shorter, lay.CertificateDirectoryOffset() + 4, lay.cbTable - 1);
  EXPECT_EQ(FindTable(shorter), 0u);

  // The NT headers must reach L + 248 inside the file, whatever the table.
  lay = SignedLayout();
  b = BuildSignedTestImage(lay);
  uint32_t L = static_cast<uint32_t>(b.size()) - 247;
  std::vector<uint8_t> c = b;
  PutLe32(c, 0x3C, L);
  EXPECT_EQ(FindTable(c), 0u);
}

TEST(LocateTable, Pe32PlusSectionTableStartsSixteenBytesLater) {
  // One section whose table ends exactly at the file's end fits; for PE32+
  // the same bytes leave it 16 bytes short.
  for (bool plus : {false, true}) {
    SignedLayout lay;
    lay.bPe32Plus = plus;
    lay.cbBody = 0;
    lay.cbTable = 8;
    std::vector<uint8_t> b = BuildSignedTestImage(lay);
    // Bytes from the start of the section table to the end of the file. For PE32 that is 48 here,
    // one 40-byte header and the 8-byte table, so nFit is 1 and a second header would need 80. The
    // count may run over the table's bytes, since the locator checks only that the headers fit in
    // the file.
    uint32_t cbSections = static_cast<uint32_t>(b.size()) - (lay.dwLfanew + 248 + (plus ? 16 : 0));
    uint16_t nFit = static_cast<uint16_t>(cbSections / 40);
    PutLe16(b, lay.dwLfanew + 6, nFit);
    EXPECT_NE(FindTable(b), 0u) << plus;
    PutLe16(b, lay.dwLfanew + 6, nFit + 1);
    EXPECT_EQ(FindTable(b), 0u) << plus;
  }
}

TEST(PeDigestRanges, LeaveOutChecksumDirectoryEntryAndTable) {
  for (bool plus : {false, true}) {
    SignedLayout lay;
    lay.bPe32Plus = plus;
    std::vector<uint8_t> b = BuildSignedTestImage(lay);
    uint32_t T = FindTable(b);
    ASSERT_NE(T, 0u);
    PeDigestRanges r;
    ASSERT_TRUE(GetPeDigestRanges(b.data(), static_cast<uint32_t>(b.size()), T, &r));
    EXPECT_EQ(r.dwOffset[0], 0u);
    // CheckSum takes L + 88 to L + 91. The next range starts at L + 92 and runs to the entry at L
    // + 152 or L + 168, hence 60 or 76 bytes; the last starts after the entry's 8 bytes.
    EXPECT_EQ(r.cbLength[0], lay.dwLfanew + 88);
    EXPECT_EQ(r.dwOffset[1], lay.dwLfanew + 92);
    EXPECT_EQ(r.cbLength[1], plus ? 76u : 60u);
    EXPECT_EQ(r.dwOffset[2], lay.dwLfanew + (plus ? 176u : 160u));
    EXPECT_EQ(r.dwOffset[2] + r.cbLength[2], T);
  }
}

TEST(PeDigestRanges, RefuseAnEndBeforeTheDirectoryEntryOrPastTheFile) {
  for (bool plus : {false, true}) {
    SignedLayout lay;
    lay.bPe32Plus = plus;
    std::vector<uint8_t> b = BuildSignedTestImage(lay);
    uint32_t cb = static_cast<uint32_t>(b.size());
    uint32_t dwAfterDir = lay.CertificateDirectoryOffset() + 8;
    PeDigestRanges r;
    // An end right after the entry is the lowest allowed: the last range is empty, and one byte
    // less would make its length negative.
    EXPECT_TRUE(GetPeDigestRanges(b.data(), cb, dwAfterDir, &r));
    EXPECT_EQ(r.cbLength[2], 0u);
    EXPECT_FALSE(GetPeDigestRanges(b.data(), cb, dwAfterDir - 1, &r));
    EXPECT_FALSE(GetPeDigestRanges(b.data(), cb, 0, &r));
    EXPECT_TRUE(GetPeDigestRanges(b.data(), cb, cb, &r));
    EXPECT_FALSE(GetPeDigestRanges(b.data(), cb, cb + 1, &r));
    // The Magic would be at 0xFFFFFFF0 + 24, which is 2^32 + 8. A 32-bit sum would wrap to 8,
    // inside the file; the 64-bit one is refused.
    PutLe32(b, 0x3C, 0xFFFFFFF0);
    EXPECT_FALSE(GetPeDigestRanges(b.data(), cb, cb, &r));
  }
  // e_lfanew fills bytes 0x3C to 0x3F, so a file of 0x3F bytes is one byte too short to hold it.
  std::vector<uint8_t> tiny(0x3F, 0);
  PeDigestRanges r;
  EXPECT_FALSE(GetPeDigestRanges(tiny.data(), static_cast<uint32_t>(tiny.size()), 0x3F, &r));
}

// The digest of the image equals the SHA-1 of the image with the three
// left-out pieces cut out by hand.
TEST(PeImageDigest, EqualsDigestOfTheImageWithoutTheLeftOutBytes) {
  for (bool plus : {false, true}) {
    SignedLayout lay;
    lay.bPe32Plus = plus;
    std::vector<uint8_t> b = BuildSignedTestImage(lay);
    uint32_t T = FindTable(b);
    std::vector<uint8_t> kept;
    for (uint32_t i = 0; i < T; ++i) {
      bool bChecksum = i >= lay.dwLfanew + 88 && i < lay.dwLfanew + 92;
      bool bDirEntry = i >= lay.CertificateDirectoryOffset() && i < lay.CertificateDirectoryOffset() + 8;
      if (!bChecksum && !bDirEntry) kept.push_back(b[i]);
    }
    uint8_t expected[20];
    Sha1Context ctx = {};
    Sha1Digest sha1;
    sha1.Reset(&ctx);
    // The kept bytes go in as one piece, while the function under test feeds three ranges; the
    // results must agree.
    sha1.Input(&ctx, kept.data(), static_cast<uint32_t>(kept.size()));
    sha1.Result(&ctx, expected);

    uint8_t got[20] = {};
    ASSERT_TRUE(ComputePeImageDigest(b.data(), static_cast<uint32_t>(b.size()), T, DIGEST_SHA1, got));
    EXPECT_EQ(0, memcmp(got, expected, 20)) << plus;
  }
}

// Every byte of the ranges counts and no other byte does.
TEST(PeImageDigest, ChangesWithEveryCoveredByteOnly) {
  for (DigestKind nKind : {DIGEST_MD5, DIGEST_SHA1}) {
    for (bool plus : {false, true}) {
      SignedLayout lay;
      lay.bPe32Plus = plus;
      lay.cbBody = 64;
      std::vector<uint8_t> b = BuildSignedTestImage(lay);
      uint32_t cb = static_cast<uint32_t>(b.size());
      uint32_t T = FindTable(b);
      uint8_t base[20] = {};
      ASSERT_TRUE(ComputePeImageDigest(b.data(), cb, T, nKind, base));
      for (uint32_t i = 0; i < cb; ++i) {
        if (i >= 0x3C && i < 0x40) continue;  // e_lfanew moves the ranges themselves
        bool bCovered = i < T && !(i >= lay.dwLfanew + 88 && i < lay.dwLfanew + 92) &&
                        !(i >= lay.CertificateDirectoryOffset() && i < lay.CertificateDirectoryOffset() + 8);
        std::vector<uint8_t> c = b;
        c[i] ^= 0x01;
        uint8_t got[20] = {};
        // T stays that of the unchanged image, so a flipped byte in the directory entry does not
        // move the end of the digested part.
        ASSERT_TRUE(ComputePeImageDigest(c.data(), cb, T, nKind, got));
        // A kind's value is its digest length, 16 or 20, so the unused tail of the buffers is left
        // out for MD5.
        EXPECT_EQ(memcmp(got, base, nKind) != 0, bCovered)
            << "kind " << nKind << " pe32+ " << plus << " byte " << i;
      }
    }
  }
}

TEST(PeImageDigest, RefusesUnknownKindAndBadEnd) {
  SignedLayout lay;
  std::vector<uint8_t> b = BuildSignedTestImage(lay);
  uint32_t cb = static_cast<uint32_t>(b.size());
  uint8_t out[DIGEST_MAX_SIZE];
  // The fill pattern shows at the end that neither refused call wrote to the buffer.
  memset(out, 0xAA, sizeof out);
  // 24 bytes is the length of no digest this library computes.
  EXPECT_FALSE(ComputePeImageDigest(b.data(), cb, FindTable(b), static_cast<DigestKind>(24), out));
  // L + 100 lies after CheckSum but before the end of the directory entry, so the last range would
  // run backwards.
  EXPECT_FALSE(ComputePeImageDigest(b.data(), cb, lay.dwLfanew + 100, DIGEST_SHA1, out));
  for (uint8_t v : out) EXPECT_EQ(v, 0xAA);
}

}  // namespace

// The digest osslsigncode computed when it signed real images, as stored
// in their signatures.
TEST(PeImageDigest, MatchesOsslsigncodeOnSignedImages) {
  for (const char* szName : {"sha1-chain", "sha1-chain64", "md5-chain", "md5-leaf64"}) {
    std::vector<uint8_t> file = ReadFileBytes(FixturePath("signing", std::string(szName) + ".exe"));
    ASSERT_FALSE(file.empty()) << szName;
    std::string txt = FixturePath("signing", std::string(szName) + ".p7.txt");
    std::vector<uint8_t> expected = HexBytes(DescriptionValue(txt, "image_digest"));
    // The kind is chosen by length alone; the next check stops on lengths other than 16 and 20,
    // such as an empty value, which is taken for SHA-1 here and then fails as 0 against 20.
    DigestKind nKind = expected.size() == 16 ? DIGEST_MD5 : DIGEST_SHA1;
    ASSERT_EQ(expected.size(), static_cast<size_t>(nKind)) << szName;
    uint32_t cb = static_cast<uint32_t>(file.size());
    uint32_t T = LocateCertificateTable(file.data(), cb);
    ASSERT_NE(T, 0u) << szName;
    uint8_t got[20] = {};
    ASSERT_TRUE(ComputePeImageDigest(file.data(), cb, T, nKind, got));
    EXPECT_EQ(std::vector<uint8_t>(got, got + nKind), expected) << szName;
  }
}
