#include "program/detect/check_image.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/mapped_file.h"
#include "platform/positioned_file.h"
#include "program/detect/file_pages.h"
#include "program/detect/mapped_pages.h"
#include "program/detect/match_code_signatures.h"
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

// One page source over an open file: the dialog's mapped view or the
// console's reads.
struct OpenSource {
  MappedFile mapped;
  CPositionedFile read;
  std::unique_ptr<CImagePages> pPages;

  bool Open(const fs::path& path, bool bMapped) {
    if (bMapped) {
      if (mapped.Open(path.u16string().c_str(), MAPSHARE_READ, DETECT_MAX_FILE_SIZE) != MAPPED_OK) return false;
      pPages = std::make_unique<CMappedPages>(mapped.Data(), static_cast<size_t>(mapped.Size()));
    } else {
      if (!read.Open(path.u16string().c_str())) return false;
      pPages = std::make_unique<CFilePages>(read);
    }
    return true;
  }
};

struct CutRow {
  const char* pszName;
  int32_t nLfanew;
  bool bLastSignature;  // signature 11 lies in the first page, signature 1 far past it
  size_t cbCut;
  int nExpected;
};

const CutRow CUT_ROWS[] = {
    // Signature 1's window is gone: nothing else to find.
    {"signatures_cut_off", 0x40, false, PAGE, -1},
    // Signature 1's window is gone, then signature 11 is still found.
    {"search_goes_on", 0x40, true, PAGE, 1},
    // Every window is gone, even the one inside the headers' first block.
    {"cut_to_nothing", 0x40, true, 0, -1},
    // Grown instead: only the size the check began with counts.
    {"grown", 0x40, true, 0x12000, 1},
};

TestImage CutImage(const CutRow& row) {
  TestImageLayout layout;
  layout.cb = 0x9000;
  layout.nLfanew = row.nLfanew;
  TestImage image(layout);
  PlaceSignature(image, 0, 0);
  if (row.bLastSignature) PlaceSignature(image, 10, 0);
  return image;
}

}  // namespace

// The file changes size after the headers were read and before the code
// windows are: the mapped view faults on the pages past the new end, the
// reads come back short, and both sources give the same answer.
TEST(CheckImagePosix, FileCutBetweenTheHeaderReadAndTheWindowReads) {
  if (sysconf(_SC_PAGESIZE) != static_cast<long>(PAGE)) GTEST_SKIP() << "needs 4 KiB pages";
  for (bool bMapped : {true, false}) {
    for (const CutRow& row : CUT_ROWS) {
      SCOPED_TRACE(std::string(bMapped ? "mapped: " : "read: ") + row.pszName);
      TestImage image = CutImage(row);
      fs::path path = WriteImage(row.pszName, image);
      OpenSource source;
      ASSERT_TRUE(source.Open(path, bMapped));
      PeImageView view(*source.pPages);
      ASSERT_TRUE(ValidatePeImage(view));
      ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(row.cbCut)), 0);
      EXPECT_EQ(MatchCodeSignatures(view), row.nExpected);
      fs::remove(path);
    }
  }
}

// Cut before the check begins, with the section table in the second page:
// the lookups find their headers gone and answer on their own.
TEST(CheckImagePosix, SectionTableCutOffAnswersNegativeFromEverySource) {
  if (sysconf(_SC_PAGESIZE) != static_cast<long>(PAGE)) GTEST_SKIP() << "needs 4 KiB pages";
  for (bool bMapped : {true, false}) {
    SCOPED_TRACE(bMapped ? "mapped" : "read");
    CutRow row = {"section_table_cut_off", static_cast<int32_t>(PAGE - 64), true, PAGE, -1};
    TestImageLayout layout;
    layout.cb = 0x9000;
    layout.nLfanew = row.nLfanew;
    TestImage image = CutImage(row);
    fs::path path = WriteImage(row.pszName, image);
    OpenSource source;
    ASSERT_TRUE(source.Open(path, bMapped));
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(row.cbCut)), 0);
    EXPECT_EQ(CheckImagePages(*source.pPages), -1);
    PeImageView view(*source.pPages);
    view.dwNtHeaders = static_cast<uint32_t>(layout.nLfanew);
    view.nSections = 1;
    view.dwFirstSection = static_cast<uint32_t>(layout.SectionTableOffset());
    EXPECT_EQ(RvaToFileOffset(view, layout.dwEntry), 0u);
    EXPECT_FALSE(IsRvaInSection(view, layout.dwEntry));
    EXPECT_FALSE(IsFileOffsetInSection(view, 0x210));
    fs::remove(path);
  }
}
