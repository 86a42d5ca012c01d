/*
 * Checks the reading of a "Blob" value and the loading of whole stores. The blob rows build values
 * from fixtures, some damaged on purpose, and compare the fields read with the text description
 * kept beside each certificate. The store tests fill a CTestRegistry, call LoadRootStore and look
 * at the order and length of the two lists.
 */
#include "sign/pkcs7/root_store.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sign/pkcs7/der_builder_test.h"
#include "sign/pkcs7/test_registry.h"

namespace {

// Least significant byte first, as the property headers store their numbers: 32 becomes 20 00 00
// 00.
Bytes Le32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

// Builds one property: a 12-byte header, then the data. The claimed length is separate from
// data.size() so that a row can state a false one.
Bytes Property(uint32_t dwId, uint32_t cbClaimed, const Bytes& data) {
  Bytes out = Le32(dwId);
  for (const Bytes& part : {Le32(0), Le32(cbClaimed), data}) out.insert(out.end(), part.begin(), part.end());
  return out;
}

struct BlobRow {
  const char* szName;
  std::function<Bytes()> make;
  const char* szCert;  // the certificate the fields come from; null: no record
};

// Read once and kept, since the rows and the prefix test use it many times.
const Bytes& Root() {
  static const Bytes cert = ReadFixture("signing", "root.der");
  return cert;
}

// A null szCert means ReadRootBlob must answer false. In the huge-length row the 12 header bytes
// plus 0xFFFFFFF4 make exactly 2^32, which is 0 in 32 bits: a reader adding them so would stand at
// the start again and never advance.
const BlobRow kBlobRows[] = {
    {"CertificateAlone", [] { return MakeRootBlob(Root(), false); }, "root"},
    {"AfterOtherProperties", [] { return MakeRootBlob(Root(), true); }, "root"},
    {"Version1Certificate", [] { return MakeRootBlob(ReadFixture("signing", "leaf-v1.der"), false); },
     "leaf-v1"},
    {"TrailingBytesIgnored", [] { return Cat({MakeRootBlob(Root(), false), Bytes(9, 0xEE)}); }, "root"},
    {"FirstCertificatePropertyWins",
     [] {
       // Both certificates read, so the fields compared later show which one was taken.
       return Cat({MakeRootBlob(Root(), false), MakeRootBlob(ReadFixture("signing", "leaf.der"), false)});
     },
     "root"},
    {"Empty", [] { return Bytes(); }, nullptr},
    {"ShorterThanAHeader", [] { return Bytes(11, 0); }, nullptr},
    {"NoCertificateProperty", [] { return Property(3, 4, {1, 2, 3, 4}); }, nullptr},
    {"CertificateRunsPastTheValue",
     [] {
       // The header still claims the full length, now one byte more than is left.
       Bytes b = MakeRootBlob(Root(), false);
       b.pop_back();
       return b;
     },
     nullptr},
    // A length that would wrap a 32-bit offset back to the start.
    {"HugeLengthBeforeCertificate",
     [] { return Cat({Property(3, 0xFFFFFFF4u, {}), MakeRootBlob(Root(), false)}); }, nullptr},
    {"CertificateCutShort",
     [] {
       // Here the property's length is true (200 bytes), and it is the certificate's own outer
       // length that runs past the data.
       Bytes cert(Root().begin(), Root().begin() + 200);
       return Property(32, static_cast<uint32_t>(cert.size()), cert);
     },
     nullptr},
    {"NotACertificate", [] { return Property(32, 4, {0x30, 0x02, 0x05, 0x00}); }, nullptr},
};

class RootBlob : public testing::TestWithParam<BlobRow> {};

TEST_P(RootBlob, ReadsTheFirstCertificatePropertyOnly) {
  const BlobRow& row = GetParam();
  Bytes blob = row.make();
  RootCertificate root;
  bool bRead = ReadRootBlob(blob.data(), static_cast<uint32_t>(blob.size()), &root);
  ASSERT_EQ(bRead, row.szCert != nullptr);
  // The rejecting rows end here; they have no description to compare with.
  if (!bRead) return;
  std::string txt = FixturePath("signing", std::string(row.szCert) + ".txt");
  EXPECT_EQ(root.SerialNumber, HexBytes(DescriptionValue(txt, "serial")));
  EXPECT_EQ(root.Modulus, HexBytes(DescriptionValue(txt, "modulus")));
  EXPECT_EQ(root.Exponent, HexBytes(DescriptionValue(txt, "exponent")));
  Bytes cert = ReadFixture("signing", (std::string(row.szCert) + ".der").c_str());
  // The description gives the issuer as an offset and length into the .der file, so the expected
  // octets are cut from the certificate itself.
  size_t dwIssuer = std::stoul(DescriptionValue(txt, "issuer_name_offset"));
  size_t cbIssuer = std::stoul(DescriptionValue(txt, "issuer_name_length"));
  EXPECT_EQ(root.IssuerName, Bytes(cert.begin() + dwIssuer, cert.begin() + dwIssuer + cbIssuer));
}

INSTANTIATE_TEST_SUITE_P(Rows, RootBlob, testing::ValuesIn(kBlobRows),
                         [](const auto& row) { return std::string(row.param.szName); });

// The certificate property comes last in this blob, so cutting even one byte must make the read
// fail. At cb 0 the vector's data pointer may be null.
TEST(RootBlob, EveryPrefixOfAValidBlobStaysInBounds) {
  Bytes blob = MakeRootBlob(Root(), true);
  for (size_t cb = 0; cb < blob.size(); ++cb) {
    // An exact-size copy, so a read past it is caught by the sanitizers.
    Bytes part(blob.begin(), blob.begin() + cb);
    RootCertificate root;
    EXPECT_FALSE(ReadRootBlob(part.data(), static_cast<uint32_t>(cb), &root)) << cb;
  }
}

TEST(RootStore, ReadsRootThenAuthRootInRegistryOrder) {
  CTestRegistry registry;
  Bytes root = Root(), rootE3 = ReadFixture("signing", "root-e3.der");
  Bytes inter = ReadFixture("signing", "inter.der");
  Bytes blobRoot = MakeRootBlob(root, true), blobE3 = MakeRootBlob(rootE3, false);
  Bytes blobInter = MakeRootBlob(inter, false);
  Bytes tooLong = MakeRootBlob(root, false);
  // One byte over the capacity. Trailing bytes alone would be ignored (see TrailingBytesIgnored),
  // so it is the size limit that keeps this certificate out.
  tooLong.resize(ROOT_BLOB_CAPACITY + 1, 0);
  // Keys are added in another order than the one expected below: the lists follow the order of the
  // LoadRootStore calls and, within a store, the enumeration.
  registry.AddKey(AUTHROOT_STORE_KEY, "A1", &blobInter);
  registry.AddKey(ROOT_STORE_KEY, "B2", &blobE3);
  registry.AddKey(ROOT_STORE_KEY, "A1", &blobRoot);
  registry.AddKey(ROOT_STORE_KEY, "C3-NO-BLOB", nullptr);
  registry.AddKey(ROOT_STORE_KEY, "D4-TOO-LONG", &tooLong);

  LoadRootStore(ROOT_STORE_KEY);
  LoadRootStore(AUTHROOT_STORE_KEY);
  // A1 appears twice because loading does not merge equal names from two stores.
  EXPECT_EQ(RootThumbprints(), (std::vector<std::string>{"A1", "B2", "C3-NO-BLOB", "D4-TOO-LONG", "A1"}));
  // Five names but three certificates: C3-NO-BLOB and D4-TOO-LONG give a name only.
  ASSERT_EQ(RootCertificates().size(), 3u);
  // The exponents 65537 and 3 tell the two roots apart; the third entry is recognized by its
  // serial number.
  EXPECT_EQ(RootCertificates()[0].Exponent, (Bytes{0x01, 0x00, 0x01}));
  EXPECT_EQ(RootCertificates()[1].Exponent, (Bytes{0x03}));
  EXPECT_EQ(RootCertificates()[2].SerialNumber,
            HexBytes(DescriptionValue(FixturePath("signing", "inter.txt"), "serial")));
}

TEST(RootStore, MissingStoresLeaveTheListsEmptyAndLoadsAppend) {
  CTestRegistry registry;
  LoadRootStore(ROOT_STORE_KEY);
  LoadRootStore(AUTHROOT_STORE_KEY);
  EXPECT_TRUE(RootThumbprints().empty());
  EXPECT_TRUE(RootCertificates().empty());

  registry.AddKey(ROOT_STORE_KEY, "N1", nullptr);
  // Loading the same store twice doubles its entries, unlike AddRootCertificate, which skips a
  // known thumbprint.
  LoadRootStore(ROOT_STORE_KEY);
  LoadRootStore(ROOT_STORE_KEY);
  EXPECT_EQ(RootThumbprints(), (std::vector<std::string>{"N1", "N1"}));
  EXPECT_TRUE(RootCertificates().empty());
}

}  // namespace
