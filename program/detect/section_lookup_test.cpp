/*
 * Runs the three section lookups over small built images. Each table case gives a section list, an
 * alignment, one input and the expected answer; its test builds the image, wraps it in
 * CMappedPages and compares what RunLookup returns. A second test ends the file at or inside the
 * section table and asks for values that only the second section would hold. Both tests get their
 * view from ViewOf, which fills its fields without ValidatePeImage.
 */
#include "program/detect/section_lookup.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "program/detect/mapped_pages.h"
#include "program/detect/test_pe_image.h"

namespace {

enum Lookup { RVA_TO_OFFSET, RVA_IN_SECTION, OFFSET_IN_SECTION };

struct LookupCase {
  std::string strName;
  std::vector<TestSection> sections;
  uint32_t dwAlignment;
  Lookup lookup;
  uint32_t dwInput;
  uint32_t dwExpected;  // the offset, or 1 / 0 for TRUE / FALSE
};

// Sections: {VirtualSize, VirtualAddress, SizeOfRawData, PointerToRawData}.
const TestSection TEXT = {0x1001, 0x1000, 0x800, 0x400};
// Begins where TEXT ends by both measures: raw data at 0x400 + 0x800 = 0xC00, and RVAs at 0x1000 +
// 0x2000 = 0x3000 once TEXT's size is rounded up.
const TestSection DATA = {0x200, 0x3000, 0x400, 0xC00};

// GoogleTest finds this overload by argument type and prints the case's name instead of its raw
// bytes.
void PrintTo(const LookupCase& c, std::ostream* pOut) { *pOut << c.strName; }

// At alignment 0x1000, TEXT's virtual size 0x1001 rounds up to 0x2000, so it covers RVAs 0x1000 to
// 0x2FFF, and 0x2FFF converts to 0x400 + 0x1FFF = 0x23FF. The rows past 2^32 need 64-bit sums:
// 0xFFFFF000 + 0x2000 would wrap to 0x1000 in 32 bits, and 0xFFFFF800 would then seem to lie
// outside its section.
const LookupCase LOOKUP_CASES[] = {
    // The conversion measures the virtual size rounded up to the alignment.
    {"ConvertStart", {TEXT}, 0x1000, RVA_TO_OFFSET, 0x1000, 0x400},
    {"ConvertRoundedUpEnd", {TEXT}, 0x1000, RVA_TO_OFFSET, 0x2FFF, 0x23FF},
    {"ConvertPastRoundedEnd", {TEXT}, 0x1000, RVA_TO_OFFSET, 0x3000, 0},
    {"ConvertNoAlignmentUsesVirtualSize", {TEXT}, 0, RVA_TO_OFFSET, 0x2000, 0x1400},
    {"ConvertNoAlignmentPastVirtualSize", {TEXT}, 0, RVA_TO_OFFSET, 0x2001, 0},
    {"ConvertExactMultipleNotRounded", {{0x1000, 0x1000, 0x1000, 0x400}}, 0x1000, RVA_TO_OFFSET, 0x2000, 0},
    {"ConvertEmptySectionHoldsNothing", {{0, 0x1000, 0x200, 0x400}, DATA}, 0x1000, RVA_TO_OFFSET, 0x1000, 0},
    {"ConvertBelowEverySection", {TEXT}, 0x1000, RVA_TO_OFFSET, 0xFFF, 0},
    {"ConvertSecondSection", {TEXT, DATA}, 0x1000, RVA_TO_OFFSET, 0x3010, 0xC10},
    {"ConvertFirstSectionWins", {TEXT, {0x1000, 0x1000, 0x1000, 0x5000}}, 0x1000, RVA_TO_OFFSET, 0x1010, 0x410},
    {"ConvertRangeEndPastTwoToThe32", {{0x2000, 0xFFFFF000, 0x2000, 0x400}}, 0x1000, RVA_TO_OFFSET,
     0xFFFFF800, 0xC00},
    {"ConvertRoundingPastTwoToThe32", {{0xFFFFFFFF, 0x10, 0x10, 0x400}}, 0x1000, RVA_TO_OFFSET, 0x20, 0x410},
    {"ConvertOffsetPastTwoToThe32", {{0x1000, 0x1000, 0x1000, 0xFFFFFFF0}}, 0x1000, RVA_TO_OFFSET, 0x1020, 0},
    // The RVA test measures the raw size at the virtual address.
    {"RvaInRawSize", {TEXT}, 0x1000, RVA_IN_SECTION, 0x17FF, 1},
    {"RvaPastRawSizeInVirtualSize", {TEXT}, 0x1000, RVA_IN_SECTION, 0x1800, 0},
    {"RvaHeaderAreaUpToFirstRawOffset", {TEXT}, 0x1000, RVA_IN_SECTION, 0x400, 1},
    {"RvaHeaderAreaEnds", {TEXT}, 0x1000, RVA_IN_SECTION, 0x401, 0},
    {"RvaZeroIsNotHeaderArea", {{0x1000, 0x1000, 0x800, 0x400}}, 0x1000, RVA_IN_SECTION, 0, 0},
    {"RvaSecondSection", {TEXT, DATA}, 0x1000, RVA_IN_SECTION, 0x33FF, 1},
    {"RvaRangeEndPastTwoToThe32", {{0x2000, 0xFFFFF000, 0x2000, 0x400}}, 0x1000, RVA_IN_SECTION,
     0xFFFFF800, 1},
    // The offset test measures the raw size at the raw offset.
    {"OffsetInRawData", {TEXT}, 0x1000, OFFSET_IN_SECTION, 0xBFF, 1},
    {"OffsetPastRawData", {TEXT}, 0x1000, OFFSET_IN_SECTION, 0xC00, 0},
    {"OffsetHeaderArea", {TEXT}, 0x1000, OFFSET_IN_SECTION, 0x1, 1},
    {"OffsetZero", {{0x1000, 0x1000, 0x800, 0}}, 0x1000, OFFSET_IN_SECTION, 0, 1},
    {"OffsetSecondSection", {TEXT, DATA}, 0x1000, OFFSET_IN_SECTION, 0xFFF, 1},
    {"OffsetRangeEndPastTwoToThe32", {{0x10, 0x1000, 0x2000, 0xFFFFF000}}, 0x1000, OFFSET_IN_SECTION,
     0xFFFFF800, 1},
};

class SectionLookupTest : public testing::TestWithParam<LookupCase> {};

uint32_t RunLookup(const PeImageView& view, Lookup lookup, uint32_t dwInput) {
  switch (lookup) {
    case RVA_TO_OFFSET:
      return RvaToFileOffset(view, dwInput);
    case RVA_IN_SECTION:
      return IsRvaInSection(view, dwInput) ? 1 : 0;
    case OFFSET_IN_SECTION:
      return IsFileOffsetInSection(view, dwInput) ? 1 : 0;
  }
  // Reached only for a value outside the enum; no case expects this number, so it would show as a
  // failure.
  return 0xDEAD;
}

// Sets by hand what ValidatePeImage would fill, so the lookups can also be tried on tables that it
// would refuse. The view keeps a pointer to pages, which must outlive it.
PeImageView ViewOf(CMappedPages& pages, const TestImageLayout& layout) {
  PeImageView view(pages);
  view.dwNtHeaders = static_cast<uint32_t>(layout.nLfanew);
  view.nSections = static_cast<uint32_t>(layout.sections.size());
  view.dwFirstSection = static_cast<uint32_t>(layout.SectionTableOffset());
  return view;
}

TEST_P(SectionLookupTest, Answers) {
  const LookupCase& c = GetParam();
  TestImageLayout layout;
  layout.sections = c.sections;
  layout.dwSectionAlignment = c.dwAlignment;
  TestImage image(layout);
  CMappedPages pages(image.Data(), image.Size());
  EXPECT_EQ(RunLookup(ViewOf(pages, layout), c.lookup, c.dwInput), c.dwExpected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SectionLookupTest, testing::ValuesIn(LOOKUP_CASES),
                         [](const testing::TestParamInfo<LookupCase>& row) { return row.param.strName; });

// A header not wholly inside the file ends each walk with its negative
// answer; images are exactly file-sized so ASan sees any read past them.
TEST(SectionLookup, HeadersPastTheEndAreNotRead) {
  struct Row {
    const char* pszName;
    uint32_t nSections;
    size_t nBytesOfTable;  // how much of the table the file holds
  };
  for (Row row : {Row{"empty table at the end", 0, 0}, Row{"first header cut short", 1, 39},
                  Row{"second header cut short", 2, 79}, Row{"count past the end", 0xFFFF, 40}}) {
    SCOPED_TRACE(row.pszName);
    TestImageLayout layout;
    layout.sections = {{0x10, 0x5000, 0x10, 0x100}, {0x1000, 0x1000, 0x1000, 0x200}};
    // 39 and 79 bytes are one short of one and two whole 40-byte headers; 40 holds the first
    // header and nothing of the second.
    layout.cb = layout.SectionTableOffset() + row.nBytesOfTable;
    TestImage image(layout);
    CMappedPages pages(image.Data(), image.Size());
    PeImageView view = ViewOf(pages, layout);
    // Replaces the count of 2 that ViewOf took from the layout, so the claimed count and the
    // headers present can disagree.
    view.nSections = row.nSections;
    // Each of these would answer from the second section if it were there.
    EXPECT_EQ(RvaToFileOffset(view, 0x1010), 0u);
    EXPECT_FALSE(IsRvaInSection(view, 0x1010));
    // 0x210 lies in the second section's raw data (0x200 to 0x11FF), above both the header area,
    // which ends at 0x100, and the first section's raw data.
    EXPECT_FALSE(IsFileOffsetInSection(view, 0x210));
    // The header-area test needs the first header wholly in the file too.
    EXPECT_EQ(IsRvaInSection(view, 0x80), row.nBytesOfTable >= 40);
  }
}

}  // namespace
