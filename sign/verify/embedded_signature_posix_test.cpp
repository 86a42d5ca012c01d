#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/mapped_file.h"
#include "sign/pkcs7/test_registry.h"
#include "sign/result_codes.h"
#include "sign/verify/embedded_signature.h"
#include "sign/verify/pe_image.h"
#include "sign/verify/modern_verify.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// A signed image with 192 KiB of zeros moved in before its certificate
// table (the directory entry follows the table; it lies outside the digest),
// so the table starts well past the first page.
Bytes SignedImageWithLongBody() {
  Bytes file = ReadFileBytes(FixturePath("signing", "sha1-chain.exe"));
  if (file.empty()) return file;
  PeCertificateDirectory dir;
  if (!ReadCertificateDirectory(file.data(), static_cast<uint32_t>(file.size()), &dir)) return {};
  const uint32_t cbBody = 3 * 65536;
  file.insert(file.begin() + dir.dwTable, cbBody, 0);
  const uint32_t dwTable = dir.dwTable + cbBody;
  for (int i = 0; i < 4; ++i) file[dir.dwEntry + i] = static_cast<uint8_t>(dwTable >> (8 * i));
  return file;
}

// A file cut short under its view faults when read. Every read of the
// embedded route is guarded: the route answers that the view could not be
// read, instead of ending the process, whether the headers or the
// certificate table are gone.
TEST(EmbeddedSignaturePosixTest, FileCutShortUnderTheView) {
  const Bytes image = SignedImageWithLongBody();
  ASSERT_FALSE(image.empty()) << "fixtures missing: is TV_BINARY_DIR set?";
  const fs::path path =
      fs::temp_directory_path() / ("tv_embedded_cut_" + std::to_string(::getpid()) + ".exe");
  for (const off_t cbLeft : {off_t{0}, off_t{8192}}) {
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    }
    MappedFile file;
    const std::u16string path16 = path.u16string();
    ASSERT_EQ(file.Open(path16.c_str(), MAPSHARE_ALL, UINT32_MAX), MAPPED_OK);
    ASSERT_EQ(::truncate(path.c_str(), cbLeft), 0);
    int bSigned = -1;
    Char16 szName[520] = {u'x'};
    EXPECT_EQ(VerifyMappedImage(file.Data(), uint32_t(file.Size()), &bSigned, szName, 520),
              SIGN_FILE_VIEW_FAILED)
        << "cut to " << cbLeft << " bytes";
    EXPECT_EQ(bSigned, 0);
    EXPECT_EQ(szName[0], u'x');
    // The modern profile reads through the same guard.
    FileReport report;
    EXPECT_EQ(VerifyImageModern(file.Data(), uint32_t(file.Size()), &report), SIGN_FILE_VIEW_FAILED)
        << "cut to " << cbLeft << " bytes";
    EXPECT_FALSE(report.bVerified);
    EXPECT_FALSE(report.strReason.empty());
    file.Close();
  }
  fs::remove(path);
}

}  // namespace
