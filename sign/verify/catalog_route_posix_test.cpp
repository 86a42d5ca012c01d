#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/mapped_file.h"
#include "sign/result_codes.h"
#include "sign/verify/catalog_builder.h"
#include "sign/verify/catalog_search.h"
#include "sign/verify/catalog_test_folder.h"

namespace fs = std::filesystem;

namespace {

// A file cut short under its view faults when read; the route answers that
// the view could not be read instead of ending the process.
TEST(CatalogRoutePosixTest, FileCutShortUnderTheView) {
  const fs::path folder = MakeScratchFolder("catcut");
  const fs::path path = folder / "shrinks.bin";
  WriteFileBytes(path, Bytes(3 * 65536, 0x41));
  MappedFile file;
  const String16 path16 = path.u16string();
  ASSERT_EQ(file.Open(path16.c_str(), MAPSHARE_ALL, UINT32_MAX), MAPPED_OK);
  ASSERT_EQ(::truncate(path.c_str(), 100), 0);
  int bFound = -1;
  EXPECT_EQ(LookupImageInCatalogs(file.Data(), uint32_t(file.Size()), &bFound),
            SIGN_FILE_VIEW_FAILED);
  EXPECT_EQ(bFound, 0);
  file.Close();
  fs::remove_all(folder);
}

// Full catalog paths are held in 520 characters with the terminator: a
// catalog whose path would need more is passed over, one that just fits is
// read.
TEST(CatalogRoutePosixTest, PathTooLongForItsBufferIsPassedOver) {
  const Bytes digest = Sha1Of(Bytes{42});
  const fs::path scratch = MakeScratchFolder("catlong");
  // Grow the folder until folder + '/' is exactly 514 characters, leaving
  // room for "x.cat" (5) and the terminator, not for "xy.cat".
  fs::path folder = scratch;
  while (folder.native().size() + 1 < 514 - 100) folder /= std::string(90, 'd');
  folder /= std::string(514 - 1 - folder.native().size() - 1, 'e');
  ASSERT_EQ(folder.native().size() + 1, 514u);
  fs::create_directories(folder);
  const String16 pattern = (folder / "*.*").u16string();

  CatalogLayout layout;
  layout.members.push_back({digest});
  WriteFileBytes(folder / "xy.cat", BuildCatalog(layout));
  EXPECT_EQ(SearchCatalogFolder(pattern.c_str(), digest.data()), SIGN_NOT_IN_CATALOG);
  WriteFileBytes(folder / "x.cat", BuildCatalog(layout));
  EXPECT_EQ(SearchCatalogFolder(pattern.c_str(), digest.data()), SIGN_OK);
  fs::remove_all(scratch);
}

// A system directory that leaves no room for the catalog folder in the
// 520-character pattern cannot be listed.
TEST(CatalogRoutePosixTest, SystemDirectoryTooLong) {
  const char* psz = getenv("TV_SYSTEM_DIR");
  const std::string before = psz != nullptr ? psz : "";
  const Bytes digest = Sha1Of(Bytes{43});
  setenv("TV_SYSTEM_DIR", ("/" + std::string(470, 'a')).c_str(), 1);
  EXPECT_EQ(SearchCatalogStore(digest.data()), SIGN_CATALOG_DIR_UNREADABLE);
  setenv("TV_SYSTEM_DIR", before.c_str(), 1);
}

}  // namespace
