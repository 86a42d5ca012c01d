#include "sign/pkcs7/pem_reader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

namespace {

struct Base64Row {
  const char* szName;
  const char* szText;
  bool bDecodes;
  const char* szBytes;  // expected, when it decodes
};

void PrintTo(const Base64Row& row, std::ostream* os) { *os << row.szName; }

// The RFC 4648 section 10 vectors, and what must be refused.
const Base64Row kRows[] = {
    {"empty", "", true, ""},
    {"f", "Zg==", true, "f"},
    {"fo", "Zm8=", true, "fo"},
    {"foo", "Zm9v", true, "foo"},
    {"foob", "Zm9vYg==", true, "foob"},
    {"fooba", "Zm9vYmE=", true, "fooba"},
    {"foobar", "Zm9vYmFy", true, "foobar"},
    {"whitespace_between", " Zm9v\r\n\tYmFy\n", true, "foobar"},
    {"whitespace_in_padding", "Zg= =", true, "f"},
    {"plus_and_slash", "+/+/", true, "\xFB\xFF\xBF"},
    {"missing_padding", "Zg", false, nullptr},
    {"one_char_quantum", "Zm9vY", false, nullptr},
    {"three_pads", "Z===", false, nullptr},
    {"data_after_padding", "Zg==Zm9v", false, nullptr},
    {"pad_in_middle", "Zm=v", false, nullptr},
    {"url_alphabet", "Zm9-", false, nullptr},
    {"nonzero_pad_bits_two", "Zh==", false, nullptr},
    {"nonzero_pad_bits_three", "Zm9=", false, nullptr},
    {"stray_byte", "Zm9v\x80YmFy", false, nullptr},
};

class Base64 : public testing::TestWithParam<Base64Row> {};

TEST_P(Base64, DecodesOrRefuses) {
  const Base64Row& row = GetParam();
  const std::string text = row.szText;
  Bytes out = {0xEE};
  ASSERT_EQ(DecodeBase64(text.data(), text.size(), &out), row.bDecodes);
  if (row.bDecodes) {
    const std::string expected = row.szBytes;
    EXPECT_EQ(out, Bytes(expected.begin(), expected.end()));
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, Base64, testing::ValuesIn(kRows),
                         [](const auto& row) { return std::string(row.param.szName); });

TEST(Base64Decode, NulInsideIsRefused) {
  const char text[] = {'Z', 'm', '9', 'v', '\0', 'Y', 'm', 'F', 'y'};
  Bytes out;
  EXPECT_FALSE(DecodeBase64(text, sizeof text, &out));
}

Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(PemBlocks, BundleWithCommentsOtherBlocksAndBadOnes) {
  const std::string text =
      "# a bundle\n"
      "-----BEGIN CERTIFICATE-----\nZm9v\n-----END CERTIFICATE-----\n"
      "-----BEGIN PRIVATE KEY-----\nYmFy\n-----END PRIVATE KEY-----\n"
      "comment between\r\n"
      "-----BEGIN CERTIFICATE-----\r\nYmFy\r\n-----END CERTIFICATE-----\r\n"
      "-----BEGIN CERTIFICATE-----\n!!!!\n-----END CERTIFICATE-----\n"
      "-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n"
      "-----BEGIN CERTIFICATE-----\nZm9v\n";  // no end line
  const Bytes bytes = AsBytes(text);
  ASSERT_TRUE(LooksLikePem(bytes.data(), bytes.size()));
  const PemCertificates pem = ReadPemCertificates(bytes.data(), bytes.size());
  ASSERT_EQ(pem.Certificates.size(), 2u);
  EXPECT_EQ(pem.Certificates[0], AsBytes("foo"));
  EXPECT_EQ(pem.Certificates[1], AsBytes("bar"));
  EXPECT_EQ(pem.nBadBlocks, 3u);  // bad base64, empty block, no end line
}

TEST(PemBlocks, NoBlockNoCertificate) {
  for (const std::string text : {"", "-----BEGIN CERT", "plain text\n", "-----END CERTIFICATE-----"}) {
    const Bytes bytes = AsBytes(text);
    EXPECT_FALSE(LooksLikePem(bytes.data(), bytes.size())) << text;
    const PemCertificates pem = ReadPemCertificates(bytes.data(), bytes.size());
    EXPECT_TRUE(pem.Certificates.empty());
    EXPECT_EQ(pem.nBadBlocks, 0u);
  }
}

TEST(PemBlocks, TakesAtMostTheLimit) {
  std::string text;
  for (size_t i = 0; i < PEM_MAX_CERTIFICATES + 3; ++i)
    text += "-----BEGIN CERTIFICATE-----\nZm9v\n-----END CERTIFICATE-----\n";
  const Bytes bytes = AsBytes(text);
  EXPECT_EQ(ReadPemCertificates(bytes.data(), bytes.size()).Certificates.size(), PEM_MAX_CERTIFICATES);
}

}  // namespace
