// Real files that no one here made: Debian's Secure Boot signed EFI binaries
// and kernel (tests/signing/fetch_debian_signed.sh), every one signed with
// SHA-256 under the Debian Secure Boot CA, which is the only root here. They
// carry no timestamp, so they are judged as of the time they were fetched,
// as osslsigncode judged them then.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ansi_text.h"
#include "platform/text16.h"
#include "sign/api/export_core.h"
#include "sign/api/own_routes.h"
#include "sign/api/sign.h"
#include "sign/pkcs7/root_store.h"
#include "sign/pkcs7/test_registry.h"
#include "sign/verify/catalog_test_folder.h"
#include "sign/verify/own_route.h"
#include "sign/verify/modern_verify.h"

namespace {

std::string CachePath(const std::string& name) {
  const char* pszBinary = std::getenv("TV_BINARY_DIR");
  return std::string(pszBinary != nullptr ? pszBinary : ".") + "/cache/debian-signed/" + name;
}

std::vector<std::string> SignedFiles() {
  std::ifstream in(CachePath("files.txt"));
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) names.push_back(line);
  return names;
}

class DebianSigned : public testing::Test {
 protected:
  void SetUp() override {
    m_files = SignedFiles();
    // fbx64, mmx64, grubx64, gcdx64, grubnetx64, fwupdx64, vmlinuz.
    ASSERT_EQ(m_files.size(), 7u) << "files missing: is TV_BINARY_DIR set, and the cache made?";
    const std::vector<uint8_t> ca = ReadFileBytes(CachePath("debian-ca.der"));
    ASSERT_FALSE(ca.empty());
    m_blob = MakeRootBlob(ca, true);
    m_registry.AddKey(ROOT_STORE_KEY, Thumbprint(ca), &m_blob);
    SystemCatalogFolder();  // a system directory of the test's own, no catalogs
    m_options.nNow = ReadFetchTime(CachePath("fetch-time.txt"));
    ASSERT_GT(m_options.nNow, 0) << "no fetch-time.txt in the cache";
  }

  CTestRegistry m_registry;
  std::vector<uint8_t> m_blob;
  std::vector<std::string> m_files;
  ModernOptions m_options;  // verified as of the fetch
};

// What CheckFileSign_Own answers for these files today, and must keep
// answering: it reads MD5 and SHA-1 signatures only, so every one of them
// is "not signed" (0, status word 0: an embedded signature was there, so no
// catalog was searched), although the Debian CA is a trusted root.
TEST_F(DebianSigned, ClassicAnswerStaysNotSigned) {
  for (const std::string& name : m_files) {
    SCOPED_TRACE(name);
    const std::string path = CachePath("files/" + name);
    char szSigner[SIGN_SIGNER_BYTES];
    std::memset(szSigner, 0x7E, sizeof szSigner);
    uint32_t dwStatus = 0xFFFFFFFF;
    EXPECT_EQ(CheckFileSignOwn(OwnRoutes(), path.c_str(), szSigner, &dwStatus), 0);
    EXPECT_EQ(dwStatus, 0u);
    EXPECT_EQ(szSigner[0], 0x7E);
  }
}

// The modern profile verifies each of them with the Debian CA as the only
// root: one SHA-256 signature, by one of Debian's signers, no timestamp, as
// osslsigncode read them.
TEST_F(DebianSigned, ModernVerifiesEachUnderTheDebianCa) {
  for (const std::string& name : m_files) {
    SCOPED_TRACE(name);
    const String16 path = Utf8ToString16(CachePath("files/" + name));
    FileReport report;
    EXPECT_EQ(VerifyFileModern(path.c_str(), nullptr, &report, m_options), 0) << report.strReason;
    EXPECT_TRUE(report.bVerified);
    EXPECT_FALSE(report.bCatalog);
    ASSERT_EQ(report.signatures.size(), 1u);
    const SignatureReport& signature = report.signatures[0];
    EXPECT_TRUE(signature.bVerified) << signature.strReason;
    EXPECT_EQ(signature.strDigest, "sha256");
    EXPECT_EQ(signature.strSigner.rfind("Debian Secure Boot Signer 2022 - ", 0), 0u)
        << signature.strSigner;
    EXPECT_FALSE(signature.bTimestamped);
    EXPECT_EQ(signature.nSigningTime, m_options.nNow);
  }
}

// The ground the other verdicts stand on: osslsigncode verified each file
// under the Debian CA alone, as of the fetch.
TEST_F(DebianSigned, OsslsigncodeVerifiedEachUnderTheDebianCa) {
  std::ifstream in(CachePath("osslsigncode.tsv"));
  std::string line;
  ASSERT_TRUE(std::getline(in, line));  // header
  size_t nRows = 0;
  while (std::getline(in, line)) {
    const std::string name = line.substr(0, line.find('\t'));
    SCOPED_TRACE(name);
    EXPECT_NE(line.find("\tok\t"), std::string::npos) << line;
    ++nRows;
  }
  EXPECT_EQ(nRows, m_files.size());
}

}  // namespace
