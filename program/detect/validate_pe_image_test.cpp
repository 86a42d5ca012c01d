#include "program/detect/validate_pe_image.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "program/detect/mapped_pages.h"
#include "program/detect/test_pe_image.h"

namespace {

struct ValidateCase {
  std::string strName;
  std::function<void(TestImageLayout&)> fnLayout;
  bool bExpected;
};

// Puts the section table at the very end of a file of cb bytes.
void TableAtEnd(TestImageLayout& layout, size_t cb, int nSections) {
  layout.cb = cb;
  layout.wOptionalSize = static_cast<uint16_t>(cb - 0x40 - 24);
  layout.nSectionsField = nSections;
}

void PrintTo(const ValidateCase& c, std::ostream* pOut) { *pOut << c.strName; }

const ValidateCase VALIDATE_CASES[] = {
    {"DefaultImage", [](TestImageLayout&) {}, true},
    {"Size312", [](TestImageLayout& l) { l.cb = 312; }, false},
    {"Size313", [](TestImageLayout& l) { l.cb = 313; }, true},
    {"NoMz", [](TestImageLayout& l) { l.wMagic = 0x4D5A; }, false},
    {"LfanewHalfOfOddSize", [](TestImageLayout& l) { l.cb = 1001; l.nLfanew = 500; }, true},
    {"LfanewPastHalfOfOddSize", [](TestImageLayout& l) { l.cb = 1001; l.nLfanew = 501; }, false},
    {"LfanewHalfOfEvenSize", [](TestImageLayout& l) { l.cb = 1000; l.nLfanew = 500; }, true},
    {"LfanewPastHalfOfEvenSize", [](TestImageLayout& l) { l.cb = 1000; l.nLfanew = 501; }, false},
    {"LfanewZero", [](TestImageLayout& l) { l.nLfanew = 0; }, false},
    {"LfanewMinusOne", [](TestImageLayout& l) { l.nLfanew = -1; }, false},
    {"LfanewMostNegative", [](TestImageLayout& l) { l.nLfanew = INT32_MIN; }, false},
    {"PeThenOne", [](TestImageLayout& l) { l.dwPeSignature = 0x01004550; }, false},
    {"PeOneThenZero", [](TestImageLayout& l) { l.dwPeSignature = 0x00014550; }, false},
    {"NotPe", [](TestImageLayout& l) { l.dwPeSignature = 0x00004551; }, false},
    {"EntryZero", [](TestImageLayout& l) { l.dwEntry = 0; }, false},
    // The header-area test takes the RVA, but no section converts it.
    {"EntryInHeaderAreaOnly", [](TestImageLayout& l) { l.dwEntry = 0x200; }, false},
    {"EntryPastEverySection", [](TestImageLayout& l) { l.dwEntry = 0x2000; }, false},
    {"EntryInSecondSection",
     [](TestImageLayout& l) {
       l.sections.push_back({0x800, 0x3000, 0x800, 0x1200});
       l.dwEntry = 0x3400;
     },
     true},
    {"EntryInVirtualRangeBeyondRawSize",
     [](TestImageLayout& l) {
       l.sections = {{0x1000, 0x1000, 0x100, 0x200}};
       l.dwEntry = 0x1200;
     },
     false},
    // Past the raw size the RVA test answers only through the header area;
    // the converted offset then lies in the second section's raw data.
    {"EntryBeyondRawSizeInHeaderArea",
     [](TestImageLayout& l) {
       l.sections = {{0x1000, 0x1000, 0x100, 0x2000}, {0x1000, 0x3000, 0x1000, 0x2100}};
       l.dwEntry = 0x1200;
     },
     true},
    {"NoSections", [](TestImageLayout& l) { l.sections.clear(); }, false},
    // The header-area tests pass on the first header's place, but no
    // section holds the entry point for the conversion.
    {"NoSectionsButHeaderAreaHoldsEntry",
     [](TestImageLayout& l) {
       l.nSectionsField = 0;
       l.dwEntry = 0x100;
     },
     false},
    {"SectionTableStartsPastEnd",
     [](TestImageLayout& l) { l.wOptionalSize = static_cast<uint16_t>(l.cb - 0x40 - 24 + 1); }, false},
    {"OptionalHeaderSizeMax", [](TestImageLayout& l) { l.wOptionalSize = 0xFFFF; }, false},
    // An empty table at the very end: the first header's place lies past
    // the end of the file and must not be read.
    {"NoSectionsTableAtEnd", [](TestImageLayout& l) { TableAtEnd(l, 0x400, 0); }, false},
    {"OneSectionTableAtEnd", [](TestImageLayout& l) { TableAtEnd(l, 0x400, 1); }, false},
    {"SectionHeaderCutShort",
     [](TestImageLayout& l) {
       l.cb = 0x400;
       l.wOptionalSize = static_cast<uint16_t>(0x400 - 0x40 - 24 - 39);
     },
     false},
    {"SectionHeaderEndsAtEnd",
     [](TestImageLayout& l) {
       l.cb = 0x400;
       l.wOptionalSize = static_cast<uint16_t>(0x400 - 0x40 - 24 - 40);
     },
     true},
    // More sections claimed than the file holds: the walk stops at the end.
    {"SectionCountPastEnd",
     [](TestImageLayout& l) {
       l.cb = 0x400;
       l.nSectionsField = 0xFFFF;
       l.sections = {{0x10, 0x5000, 0x10, 0x300}};
       l.dwEntry = 0x1010;  // in no section: the walk must run off the table
     },
     false},
    // An offset past 2^32 must not wrap to a small one that the header-area
    // test would then take.
    {"ConvertedOffsetWraps",
     [](TestImageLayout& l) {
       l.sections = {{0x1000, 0x1000, 0x1000, 0xFFFFFFF0}};
       l.dwEntry = 0x1020;
     },
     false},
};

class ValidatePeImageTest : public testing::TestWithParam<ValidateCase> {};

TEST_P(ValidatePeImageTest, Answers) {
  const ValidateCase& c = GetParam();
  TestImageLayout layout;
  c.fnLayout(layout);
  TestImage image(layout);
  CMappedPages pages(image.Data(), image.Size());
  PeImageView view(pages);
  EXPECT_EQ(ValidatePeImage(view), c.bExpected);
  if (c.bExpected) {
    EXPECT_EQ(view.dwNtHeaders, static_cast<uint32_t>(layout.nLfanew));
    EXPECT_EQ(view.dwFirstSection, layout.SectionTableOffset());
    EXPECT_EQ(view.nSections, layout.sections.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ValidatePeImageTest, testing::ValuesIn(VALIDATE_CASES),
                         [](const testing::TestParamInfo<ValidateCase>& row) { return row.param.strName; });

TEST(ValidatePeImage, NoSourceOrEmptyImageIsNoImage) {
  TestImage image{TestImageLayout{}};
  PeImageView none;
  EXPECT_FALSE(ValidatePeImage(none));
  CMappedPages empty(image.Data(), 0);
  PeImageView view(empty);
  EXPECT_FALSE(ValidatePeImage(view));
}

}  // namespace
