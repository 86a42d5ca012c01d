#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sign/pkcs7/root_store.h"
#include "sign/pkcs7/test_registry.h"
#include "sign/result_codes.h"
#include "sign/verify/embedded_signature.h"
#include "sign/verify/modern_verify.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The signer's signature algorithm identifier stands outside what the
// signer signed (the authenticated attributes) and outside the image
// digest, so a real signed image can be given another one of the same
// length: the last rsaEncryption identifier of the file is the SignerInfo's
// (the certificates come before it).
const uint8_t RSA_ENCRYPTION[] = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01};

struct AlgorithmRow {
  const char* szName;
  uint8_t bLastByte;  // of 1.2.840.113549.1.1.x
  bool bModernVerified;
  bool bUnsupported;
  const char* szReason;
};

const AlgorithmRow kAlgorithmRows[] = {
    {"RsaEncryption", 0x01, true, false, ""},
    {"Sha256WithRsaEncryption", 0x0B, true, false, ""},
    {"Sha1WithRsaEncryption", 0x05, true, false, ""},
    {"RsaPss", 0x0A, false, true, "RSA-PSS"},
    {"RsaesOaepIsNoSignature", 0x07, false, true, "not supported"},
};

class SignerAlgorithm : public testing::TestWithParam<AlgorithmRow> {
 protected:
  void SetUp() override {
    const Bytes root = ReadFileBytes(FixturePath("signing", "root.der"));
    ASSERT_FALSE(root.empty()) << "fixtures missing: is TV_BINARY_DIR set?";
    m_blob = MakeRootBlob(root, true);
    m_registry.AddKey(ROOT_STORE_KEY, Thumbprint(root), &m_blob);
  }
  CTestRegistry m_registry;
  Bytes m_blob;
};

// The modern profile checks RSA PKCS#1 v1.5 only and calls anything else not
// supported (not a forgery); the classic route never looked at this
// identifier and keeps answering as before.
TEST_P(SignerAlgorithm, ModernJudgesTheSignersAlgorithmClassicDoesNot) {
  const AlgorithmRow& row = GetParam();
  Bytes file = ReadFileBytes(FixturePath("signing", "sha1-chain.exe"));
  ASSERT_FALSE(file.empty());
  auto it = std::find_end(file.begin(), file.end(), std::begin(RSA_ENCRYPTION),
                          std::end(RSA_ENCRYPTION));
  ASSERT_NE(it, file.end());
  *(it + sizeof RSA_ENCRYPTION - 1) = row.bLastByte;

  FileReport report;
  const int nResult = VerifyImageModern(file.data(), uint32_t(file.size()), &report);
  EXPECT_EQ(nResult == SIGN_OK, row.bModernVerified) << report.strReason;
  ASSERT_EQ(report.signatures.size(), 1u);
  const SignatureReport& signature = report.signatures[0];
  EXPECT_EQ(signature.strWhere, "entry 1");
  EXPECT_EQ(signature.strDigest, "sha1");
  EXPECT_EQ(signature.strSigner, "Torvane Chain Signer");
  EXPECT_EQ(signature.bVerified, row.bModernVerified);
  EXPECT_EQ(signature.bUnsupported, row.bUnsupported);
  EXPECT_NE(signature.strReason.find(row.szReason), std::string::npos) << signature.strReason;

  int bSigned = 0;
  Char16 szName[520] = {};
  EXPECT_EQ(VerifyMappedImage(file.data(), uint32_t(file.size()), &bSigned, szName, 520), SIGN_OK);
}

INSTANTIATE_TEST_SUITE_P(Rows, SignerAlgorithm, testing::ValuesIn(kAlgorithmRows),
                         [](const auto& row) { return std::string(row.param.szName); });

}  // namespace
