#include "program/detect/check_image.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/mapped_file.h"
#include "program/detect/pe_image_view.h"
#include "program/detect/section_lookup.h"
#include "program/detect/test_pe_image.h"
#include "program/detect/validate_pe_image.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t PAGE = 4096;

fs::path WriteImage(const std::string& strName, const TestImage& image) {
  fs::path path = fs::temp_directory_path() / ("tv_detect_cut_" + strName);
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(image.Data()), static_cast<std::streamsize>(image.Size()));
  return path;
}

}  // namespace

// A file cut short while mapped faults on the pages past its new end. Each
// reading operation turns the fault into its negative answer, the search goes
// on with the next signature, and the check ends without a crash.
TEST(CheckImagePosix, FileCutShortUnderTheView) {
  if (sysconf(_SC_PAGESIZE) != static_cast<long>(PAGE)) GTEST_SKIP() << "needs 4 KiB pages";
  struct Row {
    const char* pszName;
    int32_t nLfanew;
    bool bLastSignature;  // signature 11 lies in the first page, signature 1 far past it
    size_t cbCut;
    int nExpected;
  };
  const Row rows[] = {
      // Signature 1's window faults: nothing else to find.
      {"signatures_cut_off", 0x40, false, PAGE, -1},
      // Signature 1's window faults, then signature 11 is still found.
      {"search_goes_on", 0x40, true, PAGE, 1},
      // The section table lies in the second page: the lookups fault.
      {"section_table_cut_off", static_cast<int32_t>(PAGE - 64), true, PAGE, -1},
      // Even the DOS header faults.
      {"cut_to_nothing", 0x40, true, 0, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pszName);
    TestImageLayout layout;
    layout.cb = 0x9000;
    layout.nLfanew = row.nLfanew;
    TestImage image(layout);
    PlaceSignature(image, 0, 0);
    if (row.bLastSignature) PlaceSignature(image, 10, 0);
    fs::path path = WriteImage(row.pszName, image);

    MappedFile file;
    ASSERT_EQ(file.Open(path.u16string().c_str(), MAPSHARE_READ, DETECT_MAX_FILE_SIZE), MAPPED_OK);
    ASSERT_EQ(CheckImage(file.Data(), file.Size()), 1);
    PeImageView view;
    view.pBase = file.Data();
    view.cbFile = static_cast<uint32_t>(file.Size());
    ASSERT_TRUE(ValidatePeImage(view));

    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(row.cbCut)), 0);
    EXPECT_EQ(CheckImage(file.Data(), file.Size()), row.nExpected);
    if (row.nLfanew != 0x40 || row.cbCut == 0) {
      // The section table is gone: each lookup answers on its own.
      EXPECT_EQ(RvaToFileOffset(view, layout.dwEntry), 0u);
      EXPECT_FALSE(IsRvaInSection(view, layout.dwEntry));
      EXPECT_FALSE(IsFileOffsetInSection(view, 0x210));
    }
    file.Close();
    fs::remove(path);
  }
}
