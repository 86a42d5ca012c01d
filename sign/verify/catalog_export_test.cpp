// The catalog search as CheckFileSign_Own reaches it: the real embedded
// route first, then the real catalog route, through the export's body.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/ansi_text.h"
#include "sign/api/export_core.h"
#include "sign/api/own_routes.h"
#include "sign/api/sign.h"
#include "sign/verify/catalog_builder.h"
#include "sign/verify/catalog_search.h"
#include "sign/verify/catalog_test_folder.h"
#include "sign/verify/own_route.h"
#include "samples/pe_builder.h"

namespace fs = std::filesystem;

namespace {

// An unsigned PE32 image of cbFile bytes (4D 5A 90 00, no certificate table).
Bytes UnsignedImage(uint32_t cbFile) {
  // With both sizes 0 there is no certificate table, so the catalog digest covers the image to its
  // end and pads it to a multiple of 8: 2001 bytes get 7 zeros.
  TestSignedLayout layout;
  layout.cbTable = 0;
  layout.cbBody = 0;
  Bytes image = BuildSignedTestImage(layout);
  image.resize(cbFile, 0x33);
  // Completes the four-byte prefix IsPeImageForCatalog looks for; without it the file would be
  // digested whole, as plain data.
  image[2] = 0x90;
  image[3] = 0x00;
  return image;
}

TEST(CatalogExportTest, ListedUnlistedAndBrokenTable) {
  const fs::path folder = MakeScratchFolder("catexport");
  const Bytes listed = UnsignedImage(2001);
  const Bytes unlisted = UnsignedImage(2002);
  Bytes tableNotAtEnd = UnsignedImage(2003);
  // Writes the certificate directory entry: offset 1990, size 5. The table would end at 1995 in a
  // file of 2003 bytes, so DigestForCatalog skips the file.
  PutLe32(tableNotAtEnd, 0x80 + 152, 1990);
  PutLe32(tableNotAtEnd, 0x80 + 156, 5);
  uint8_t pbListed[20];
  ASSERT_EQ(ComputeCatalogDigest(listed.data(), uint32_t(listed.size()), pbListed), 1);

  CatalogLayout layout;
  layout.members.push_back({Bytes(pbListed, pbListed + 20)});
  // The export searches the system catalog folder, so the catalog must lie there and not in the
  // scratch folder; it therefore needs its own removal at the end.
  const fs::path catalog = SystemCatalogFolder() / "tv-export-test.cat";
  WriteFileBytes(catalog, BuildCatalog(layout));
  WriteFileBytes(folder / "listed.dll", listed);
  WriteFileBytes(folder / "unlisted.dll", unlisted);
  WriteFileBytes(folder / "table.dll", tableNotAtEnd);

  // The last two rows both find nothing but differ in status: an unlisted file makes the search
  // itself fail, while a skipped one returns SIGN_OK with the found flag at 0.
  struct {
    const char* pszFile;
    int nAnswer;
    uint32_t dwStatus;
    const char* pszName;  // null: the buffer stays as it was
  } const rows[] = {
      {"listed.dll", 1, SIGN_STATUS_CATALOG, "MICROSOFT CORPORATION"},
      {"unlisted.dll", 0, 0, nullptr},  // the search answered "not in a catalog"
      {"table.dll", 0, SIGN_STATUS_CATALOG | SIGN_STATUS_NOT_SIGNED, nullptr},
  };
  for (const auto& row : rows) {
    const std::string path = (folder / row.pszFile).string();
    char szSigner[520];
    // The fill pattern reveals any write to the buffer, and the preset status shows whether the
    // export stored one.
    std::memset(szSigner, 0x7E, sizeof szSigner);
    uint32_t dwStatus = 0xFFFFFFFF;
    EXPECT_EQ(CheckFileSignOwn(OwnRoutes(), path.c_str(), szSigner, &dwStatus), row.nAnswer)
        << row.pszFile;
    EXPECT_EQ(dwStatus, row.dwStatus) << row.pszFile;
    char szExpected[520];
    std::memset(szExpected, 0x7E, sizeof szExpected);
    if (row.pszName != nullptr) {
      // On success the rest of the buffer must be zero as well, since all 520 bytes are compared.
      std::memset(szExpected, 0, sizeof szExpected);
      std::strcpy(szExpected, row.pszName);
    }
    EXPECT_EQ(std::memcmp(szSigner, szExpected, sizeof szSigner), 0) << row.pszFile;
  }
  fs::remove(catalog);
  fs::remove_all(folder);
}

}  // namespace
