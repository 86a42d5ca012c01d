/*
 * Feeds built images through the check from three sources, memory, mapped file and file reads, and
 * expects the same answer from each. A case holds a function rather than an image, so the image is
 * built only when its test runs. The temporary file carries the case's name, which keeps cases
 * from overwriting each other's files.
 */
#include "program/detect/check_image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

#include "program/detect/check_file.h"
#include "program/detect/test_pe_image.h"

namespace {

// Signature 1 ends at 33,365 + 64 = 33,429, below 0x9000 = 36,864.
constexpr size_t WORM_SIZE = 0x9000;  // holds signature 1 at 33,365

struct ImageCase {
  std::string strName;
  std::function<TestImage()> fnMake;
  int nExpected;
};

// fnLayout changes the layout before the image is built, and the signature goes in whatever it
// did: a case that expects -1 is then turned down for its layout, not for a missing signature.
TestImage Worm(std::function<void(TestImageLayout&)> fnLayout) {
  TestImageLayout layout;
  layout.cb = WORM_SIZE;
  fnLayout(layout);
  TestImage image(layout);
  PlaceSignature(image, 0, 0);
  return image;
}

// GoogleTest finds this by its name and argument type; without it a failing case would print as
// raw bytes.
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
    // Headers where a reader's first block does not hold them whole.
    {"HeadersAcrossTheFirstBlock", [] { return Worm([](TestImageLayout& l) { l.nLfanew = 1024 - 30; }); }, 1},
    {"HeadersPastTheFirstBlock", [] { return Worm([](TestImageLayout& l) { l.nLfanew = 0x3000; }); }, 1},
    {"SectionTableCutByTheEnd",
     [] {
       // 65,535 sections counted, the entry point in none the file holds:
       // every lookup walks to the file's end and stops there.
       TestImageLayout layout;
       layout.cb = 2048;
       layout.nLfanew = 1024;
       // Section headers take 40 bytes each, so the 1,024 bytes from nLfanew on could hold 25 at
       // the very most.
       layout.nSectionsField = 0xFFFF;
       layout.dwEntry = 0x9000;
       TestImage image(layout);
       // Signature 11 is in the file, so a missing signature cannot explain the -1.
       PlaceSignature(image, 10, 0);
       return image;
     },
     -1},
};

class CheckImageTest : public testing::TestWithParam<ImageCase> {};

// The one check through each page source: the image in memory, the file
// mapped (the dialog's check) and the file read (the console's).
TEST_P(CheckImageTest, AnswersTheSameFromEverySource) {
  TestImage image = GetParam().fnMake();
  EXPECT_EQ(CheckImage(image.Data(), image.Size()), GetParam().nExpected);
  std::filesystem::path path = std::filesystem::temp_directory_path() / ("tv_detect_sources_" + GetParam().strName);
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(image.Data()), static_cast<std::streamsize>(image.Size()));
  EXPECT_EQ(CheckFile(path.u16string().c_str()), GetParam().nExpected) << "mapped";
  EXPECT_EQ(CheckFileByReads(path.u16string().c_str()), GetParam().nExpected) << "read";
  std::filesystem::remove(path);
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckImageTest, testing::ValuesIn(IMAGE_CASES),
                         [](const testing::TestParamInfo<ImageCase>& row) { return row.param.strName; });

TEST(CheckImage, NullEmptyAndOversizedAreNotExamined) {
  TestImage image = WormImage(4000001, 2);
  EXPECT_EQ(CheckImage(image.Data(), image.Size()), -1);
  // The same buffer counted one byte shorter is the worm, so the -1 above comes from the size
  // alone.
  EXPECT_EQ(CheckImage(image.Data(), 4000000), 1);
  EXPECT_EQ(CheckImage(image.Data(), 0), -1);
  EXPECT_EQ(CheckImage(nullptr, 4000000), -1);
}

}  // namespace
