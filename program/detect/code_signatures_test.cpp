#include "program/detect/code_signatures.h"

#include <gtest/gtest.h>

#include <vector>

#include "program/detect/find_pattern.h"
#include "program/detect/mapped_pages.h"
#include "program/detect/match_code_signatures.h"
#include "program/detect/test_pe_image.h"

namespace {

// The image's bytes in memory, as the rules read them.
struct ImageView {
  explicit ImageView(const TestImage& image) : pages(image.Data(), image.Size()), view(pages) {}
  CMappedPages pages;
  PeImageView view;
};

// Room for every window: the last signature ends at 78,112 + 15 + 64.
constexpr size_t FULL_SIZE = 78112 + 80;

}  // namespace

// A single wrong byte or offset in the detector's table must show here.
TEST(CodeSignatures, TableMatchesTheWrittenSignatures) {
  ASSERT_EQ(CODE_SIGNATURE_COUNT, 11u);
  for (size_t i = 0; i < CODE_SIGNATURE_COUNT; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(CODE_SIGNATURES[i].dwOffset, TEST_SIGNATURES[i].dwOffset);
    std::vector<uint8_t> expected = HexBytes(TEST_SIGNATURES[i].pszHex);
    ASSERT_EQ(expected.size(), CODE_SIGNATURE_SIZE);
    EXPECT_EQ(std::vector<uint8_t>(CODE_SIGNATURES[i].rgbPattern, CODE_SIGNATURES[i].rgbPattern + 64), expected);
  }
}

// Each signature is found from its own offset up to 15 bytes later, never 16.
TEST(CodeSignatures, EachIsFoundWithinSixteenBytesOfItsOffset) {
  struct Row {
    uint32_t nDelta;
    int nExpected;
  };
  for (size_t i = 0; i < CODE_SIGNATURE_COUNT; ++i) {
    for (Row row : {Row{0, 1}, Row{1, 1}, Row{15, 1}, Row{16, -1}, Row{40, -1}}) {
      SCOPED_TRACE(testing::Message() << "signature " << i + 1 << " at +" << row.nDelta);
      TestImageLayout layout;
      layout.cb = FULL_SIZE;
      TestImage image(layout);
      PlaceSignature(image, i, row.nDelta);
      ImageView image_view(image);
      EXPECT_EQ(MatchCodeSignatures(image_view.view), row.nExpected);
      uint32_t dwFound = 0;
      bool bFound = FindPattern64(image_view.view, CODE_SIGNATURES[i].dwOffset, CODE_SIGNATURES[i].rgbPattern,
                                  &dwFound);
      EXPECT_EQ(bFound, row.nExpected == 1);
      if (bFound) {
        EXPECT_EQ(dwFound, CODE_SIGNATURES[i].dwOffset + row.nDelta);
      }
    }
  }
}

// The file must hold all 64 bytes of a position; a window cut by the end of
// the file is searched only as far as whole positions fit. The images are
// exactly as large as the file, so a read past the end is caught by ASan.
TEST(CodeSignatures, WindowsAreBoundedByTheFileSize) {
  struct Row {
    const char* pszName;
    uint32_t nDelta;
    size_t nBytes;    // of the signature placed
    int64_t nExtra;   // file size minus (offset + delta + 64)
    int nExpected;
  };
  const Row rows[] = {
      {"ends exactly at the end", 0, 64, 0, 1},
      {"at +15, ends exactly at the end", 15, 64, 0, 1},
      {"last byte cut off", 0, 63, -1, -1},
      {"at +15, last byte cut off", 15, 63, -1, -1},
      {"file ends at the offset", 0, 0, -64, -1},
      {"file ends one byte past the offset", 0, 1, -63, -1},
  };
  for (size_t i = 0; i < CODE_SIGNATURE_COUNT; ++i) {
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::Message() << "signature " << i + 1 << ": " << row.pszName);
      TestImageLayout layout;
      layout.cb = static_cast<size_t>(int64_t{TEST_SIGNATURES[i].dwOffset} + row.nDelta + 64 + row.nExtra);
      TestImage image(layout);
      PlaceSignature(image, i, row.nDelta, row.nBytes);
      EXPECT_EQ(MatchCodeSignatures(ImageView(image).view), row.nExpected);
    }
  }
}

TEST(CodeSignatures, SimilarSignaturesThreeAndNineAreDistinct) {
  // Signature 3's bytes at signature 9's offset are no match, and back.
  TestImageLayout layout;
  layout.cb = FULL_SIZE;
  TestImage image(layout);
  std::vector<uint8_t> three = HexBytes(TEST_SIGNATURES[2].pszHex);
  std::vector<uint8_t> nine = HexBytes(TEST_SIGNATURES[8].pszHex);
  for (size_t k = 0; k < 64; ++k) {
    image.Put8(TEST_SIGNATURES[8].dwOffset + k, three[k]);
    image.Put8(TEST_SIGNATURES[2].dwOffset + k, nine[k]);
  }
  EXPECT_EQ(MatchCodeSignatures(ImageView(image).view), -1);
}

TEST(FindPattern64, NoSourceOrOutsideWindowIsNoMatch) {
  TestImage image = WormImage(FULL_SIZE, 0);
  ImageView image_view(image);
  const uint8_t* pPattern = CODE_SIGNATURES[0].rgbPattern;
  uint32_t cb = static_cast<uint32_t>(image.Size());
  EXPECT_FALSE(FindPattern64(image_view.view, cb, pPattern));
  EXPECT_FALSE(FindPattern64(image_view.view, cb - 63, pPattern));
  EXPECT_FALSE(FindPattern64(image_view.view, UINT32_MAX, pPattern));
  PeImageView empty;
  EXPECT_FALSE(FindPattern64(empty, CODE_SIGNATURES[0].dwOffset, pPattern));
}
