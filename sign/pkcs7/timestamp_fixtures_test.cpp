// Timestamps as osslsigncode's built-in authority and a PKCS#9 countersigner
// write them (tests/signing/make_modern_fixtures.sh): read from the real
// signatures, their imprints hold over the outer signature value, and a
// changed signature value is no longer covered.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "sign/pkcs7/der_reader.h"
#include "sign/pkcs7/test_registry.h"
#include "sign/pkcs7/timestamp.h"

using Bytes = std::vector<uint8_t>;

namespace {

constexpr int64_t TS_TIME = 1577836800;  // -TSA-time of the fixtures: 2020-01-01 00:00:00

uint32_t Le32(const uint8_t* pb) {
  return pb[0] | (pb[1] << 8) | (pb[2] << 16) | (static_cast<uint32_t>(pb[3]) << 24);
}

// The first SignerInfo of the image's first certificate-table entry.
bool FirstSignerInfo(const Bytes& image, SignerInfoView* pSigner) {
  const uint32_t e = Le32(image.data() + 0x3C);
  const bool bPlus = image[e + 24] == 0x0B && image[e + 25] == 0x02;
  const uint32_t dwTable = Le32(image.data() + e + (bPlus ? 168 : 152));
  const uint8_t* pbEnd = image.data() + image.size();
  DerCursor cursor(image.data() + dwTable + 8, pbEnd);
  DerElement signedData;
  if (!cursor.Enter(0x30) || !cursor.Skip(0x06) || !cursor.Enter(0xA0) ||
      !cursor.Enter(0x30, &signedData))
    return false;
  DerCursor fields(signedData.pbContent, signedData.pbNext);
  uint8_t bTag = 0;
  if (!fields.Skip(0x02) || !fields.Skip(0x31) || !fields.Skip(0x30)) return false;
  while (fields.PeekTag(&bTag) && (bTag == 0xA0 || bTag == 0xA1)) fields.Skip(bTag);
  DerElement signerInfos;
  if (!fields.Enter(0x31, &signerInfos)) return false;
  return ParseSignerInfo(signerInfos.pbContent, signerInfos.pbNext, pSigner, nullptr);
}

struct FixtureRow {
  const char* szFile;
  TimestampKind nKind;
};

void PrintTo(const FixtureRow& row, std::ostream* os) { *os << row.szFile; }

const FixtureRow kFixtureRows[] = {
    {"expired-ts.exe", TIMESTAMP_KIND_RFC3161},
    {"expired-ts-corrupt.exe", TIMESTAMP_KIND_RFC3161},
    {"expired-pkcs9.exe", TIMESTAMP_KIND_PKCS9},
};

class TimestampFixture : public testing::TestWithParam<FixtureRow> {};

TEST_P(TimestampFixture, CoversItsSignatureOnly) {
  Bytes image = ReadFileBytes(FixturePath("modern", GetParam().szFile));
  ASSERT_GT(image.size(), 0x200u);
  SignerInfoView outer;
  ASSERT_TRUE(FirstSignerInfo(image, &outer));
  int nChecks = 0;
  auto check = [&](const TimestampView& view, std::string*) {
    ++nChecks;
    EXPECT_NE(view.signer.pbEncryptedDigest, nullptr);
    // A token carries its authority's certificates; a countersigner's are
    // the outer signature's.
    EXPECT_EQ(view.pbCertificates != nullptr, GetParam().nKind == TIMESTAMP_KIND_RFC3161);
    return true;
  };
  TimestampResult result = CheckTimestamp(outer, check);
  EXPECT_EQ(result.nStatus, TIMESTAMP_VERIFIED) << result.strReason;
  EXPECT_EQ(result.nKind, GetParam().nKind);
  EXPECT_EQ(result.nTime, TS_TIME);
  EXPECT_EQ(nChecks, 1);

  // One bit of the outer signature value changed: the timestamp no longer
  // covers it, and its signer is never asked.
  const_cast<uint8_t*>(outer.pbEncryptedDigest)[0] ^= 1;
  nChecks = 0;
  result = CheckTimestamp(outer, check);
  EXPECT_EQ(result.nStatus, TIMESTAMP_WRONG_IMPRINT);
  EXPECT_EQ(nChecks, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, TimestampFixture, testing::ValuesIn(kFixtureRows),
                         [](const auto& row) {
                           std::string name = row.param.szFile;
                           for (char& c : name) if (c == '-' || c == '.') c = '_';
                           return name;
                         });

}  // namespace
