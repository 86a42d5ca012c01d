#include "program/detect/check_image.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "program/detect/test_pe_image.h"

namespace {

constexpr size_t WORM_SIZE = 0x9000;  // holds signature 1 at 33,365

struct ImageCase {
  std::string strName;
  std::function<TestImage()> fnMake;
  int nExpected;
};

TestImage Worm(std::function<void(TestImageLayout&)> fnLayout) {
  TestImageLayout layout;
  layout.cb = WORM_SIZE;
  fnLayout(layout);
  TestImage image(layout);
  PlaceSignature(image, 0, 0);
  return image;
}

void PrintTo(const ImageCase& c, std::ostream* pOut) { *pOut << c.strName; }

const ImageCase IMAGE_CASES[] = {
    {"Worm", [] { return Worm([](TestImageLayout&) {}); }, 1},
    {"CleanImage", [] { return TestImage(TestImageLayout{}); }, -1},
    {"SmallWormWithLastSignature", [] { return WormImage(1024, 10); }, 1},
    {"WormOfMaximumSize", [] { return WormImage(4000000, 2); }, 1},
    {"SignatureWithoutMz", [] { return Worm([](TestImageLayout& l) { l.wMagic = 0; }); }, -1},
    {"SignatureWithEntryZero", [] { return Worm([](TestImageLayout& l) { l.dwEntry = 0; }); }, -1},
    {"SignatureWithEntryOutsideSections",
     [] { return Worm([](TestImageLayout& l) { l.dwEntry = 0x7000; }); }, -1},
    {"SignatureWithoutSections", [] { return Worm([](TestImageLayout& l) { l.sections.clear(); }); }, -1},
    {"SignatureWithLfanewPastHalf",
     [] { return Worm([](TestImageLayout& l) { l.nLfanew = WORM_SIZE / 2 + 1; }); }, -1},
};

class CheckImageTest : public testing::TestWithParam<ImageCase> {};

TEST_P(CheckImageTest, Answers) {
  TestImage image = GetParam().fnMake();
  EXPECT_EQ(CheckImage(image.Data(), image.Size()), GetParam().nExpected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckImageTest, testing::ValuesIn(IMAGE_CASES),
                         [](const testing::TestParamInfo<ImageCase>& row) { return row.param.strName; });

TEST(CheckImage, NullEmptyAndOversizedAreNotExamined) {
  TestImage image = WormImage(4000001, 2);
  EXPECT_EQ(CheckImage(image.Data(), image.Size()), -1);
  EXPECT_EQ(CheckImage(image.Data(), 4000000), 1);
  EXPECT_EQ(CheckImage(image.Data(), 0), -1);
  EXPECT_EQ(CheckImage(nullptr, 4000000), -1);
}

}  // namespace
