// Real signatures made with openssl and osslsigncode at build time
// (tests/signing/make_fixtures.sh), read here and compared with what
// openssl's own parser found in them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>

#include "sign/pkcs7/signed_data.h"
#include "sign/pkcs7/test_registry.h"

using Bytes = std::vector<uint8_t>;

namespace {

using Description = std::map<std::string, std::string>;

// Each line splits at its first '=', so a value may itself contain one; lines without '=' are
// skipped and a repeated key keeps its last value. A file that cannot be opened gives an empty
// map, which Number and Value then report as missing keys.
Description ReadDescription(const std::string& name) {
  Description description;
  std::ifstream file(FixturePath("signing", name));
  std::string line;
  while (std::getline(file, line)) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) description[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return description;
}

// Two uppercase digits for each byte, high half first: the bytes 01 9F give "019F". The results
// are compared as exact text, so the descriptions must use the same case and no separators. A null
// pointer gives "" whatever the count.
std::string Hex(const uint8_t* pb, uint32_t cb) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (uint32_t i = 0; pb != nullptr && i < cb; ++i) {
    out += kDigits[pb[i] >> 4];
    out += kDigits[pb[i] & 15];
  }
  return out;
}

// A missing key gives -1, the value Offset gives for a null pointer.
long Number(const Description& d, const std::string& key) {
  const auto it = d.find(key);
  return it == d.end() ? -1 : std::strtol(it->second.c_str(), nullptr, 10);
}

// The placeholder for a missing key holds characters Hex never produces, so it equals no field's
// digits. An absent field therefore has to be written as a key with nothing after the '='.
std::string Value(const Description& d, const std::string& key) {
  const auto it = d.find(key);
  return it == d.end() ? "<missing " + key + ">" : it->second;
}

long Offset(const uint8_t* pb, const uint8_t* pbBase) { return pb ? static_cast<long>(pb - pbBase) : -1; }

// Compares one record with openssl's description of the same certificate.
void ExpectCertificate(const CertificateRecord& r, const Description& d) {
  EXPECT_EQ(r.cbEncoded, Number(d, "encoded_length"));
  // Offsets here count from the certificate's own first byte, not from the start of the signature
  // that carries it.
  EXPECT_EQ(Offset(r.pbToBeSigned, r.pbEncoded), Number(d, "tbs_offset"));
  EXPECT_EQ(r.cbToBeSigned, Number(d, "tbs_length"));
  EXPECT_EQ(Hex(r.pbSerialNumber, r.cbSerialNumber), Value(d, "serial"));
  EXPECT_EQ(Offset(r.pbIssuerName, r.pbEncoded), Number(d, "issuer_name_offset"));
  EXPECT_EQ(r.cbIssuerName, Number(d, "issuer_name_length"));
  EXPECT_EQ(Hex(r.pbIssuerCN, r.cbIssuerCN), Value(d, "issuer_cn"));
  // The tag is written in base 16, so "1E" reads as 0x1E; an empty value reads as 0, which is then
  // what the record must hold.
  EXPECT_EQ(r.dwIssuerCNTag, std::strtoul(Value(d, "issuer_cn_tag").c_str(), nullptr, 16));
  EXPECT_EQ(Hex(r.pbSubjectCN, r.cbSubjectCN), Value(d, "subject_cn"));
  EXPECT_EQ(r.dwSubjectCNTag, std::strtoul(Value(d, "subject_cn_tag").c_str(), nullptr, 16));
  EXPECT_EQ(Hex(r.pbModulus, r.cbModulus), Value(d, "modulus"));
  EXPECT_EQ(Hex(r.pbExponent, r.cbExponent), Value(d, "exponent"));
  EXPECT_EQ(Hex(r.pbSubjectKeyId, r.cbSubjectKeyId), Value(d, "ski"));
  // Hex gives "" both for a null pointer and for an empty span, so presence is compared
  // separately: the pointer must be null exactly when the description's value is empty.
  EXPECT_EQ(r.pbSubjectKeyId != nullptr, !Value(d, "ski").empty());
  EXPECT_EQ(Hex(r.pbAuthorityKeyId, r.cbAuthorityKeyId), Value(d, "aki_keyid"));
  EXPECT_EQ(r.pbAuthorityKeyId != nullptr, !Value(d, "aki_keyid").empty());
  // openssl prints the serial as a number: without DER's leading zero byte.
  std::string authoritySerial = Hex(r.pbAuthoritySerial, r.cbAuthoritySerial);
  // Only one leading zero byte goes: "00A1B2" becomes "A1B2", and "A1B2" stays as it is. The
  // certificate's own serial above is compared with nothing removed.
  if (authoritySerial.rfind("00", 0) == 0) authoritySerial.erase(0, 2);
  EXPECT_EQ(authoritySerial, Value(d, "aki_serial"));
  EXPECT_EQ(static_cast<long>(r.nSignatureDigest), Number(d, "signature_digest"));
  EXPECT_EQ(Hex(r.pbSignature, r.cbSignature), Value(d, "signature"));
}

// One row drives both tests. szName is the stem of the fixture's file names, and nDigest is
// expected of the content, the image and the signer alike, though not of the certificates' own
// signatures.
struct Fixture {
  const char* szName;
  DigestKind nDigest;   // osslsigncode -h
  size_t nCertificates;
  std::function<void(const SignedDataView&)> check;  // what the script promised
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the row's raw
// bytes.
void PrintTo(const Fixture& row, std::ostream* os) { *os << row.szName; }

// The certificate whose serial is the signer's.
const CertificateRecord* Signer(const SignedDataView& v) {
  for (const CertificateRecord& r : v.Certificates) {
    // The lengths are compared first, so memcmp never reads past the shorter serial. The issuer is
    // not compared, and the first match wins.
    if (r.cbSerialNumber == v.cbSignerSerial &&
        std::memcmp(r.pbSerialNumber, v.pbSignerSerial, v.cbSignerSerial) == 0) {
      return &r;
    }
  }
  return nullptr;
}

void HasKeyIdentifiers(const SignedDataView& v) {
  // A failed ASSERT returns from this function, so the lines below never dereference null. It also
  // requires the function to return void.
  ASSERT_NE(Signer(v), nullptr);
  EXPECT_NE(Signer(v)->pbSubjectKeyId, nullptr);
  EXPECT_NE(Signer(v)->pbAuthorityKeyId, nullptr);
}

const Fixture kFixtures[] = {
    {"sha1-leaf", DIGEST_SHA1, 1, HasKeyIdentifiers},
    {"md5-leaf", DIGEST_MD5, 1, HasKeyIdentifiers},
    {"sha1-chain", DIGEST_SHA1, 2,
     [](const SignedDataView& v) {
       // The leaf's authority key identifier names its issuer's serial too.
       ASSERT_NE(Signer(v), nullptr);
       EXPECT_NE(Signer(v)->pbAuthoritySerial, nullptr);
     }},
    {"md5-chain", DIGEST_MD5, 2, HasKeyIdentifiers},
    {"sha1-chain64", DIGEST_SHA1, 2, HasKeyIdentifiers},
    {"md5-leaf64", DIGEST_MD5, 1, HasKeyIdentifiers},
    {"sha1-full", DIGEST_SHA1, 3, HasKeyIdentifiers},
    {"sha1-noki", DIGEST_SHA1, 1,
     [](const SignedDataView& v) {
       ASSERT_NE(Signer(v), nullptr);
       EXPECT_EQ(Signer(v)->pbSubjectKeyId, nullptr);
       EXPECT_EQ(Signer(v)->pbAuthorityKeyId, nullptr);
       EXPECT_EQ(Signer(v)->pbAuthoritySerial, nullptr);
     }},
    {"sha1-v1", DIGEST_SHA1, 1,
     [](const SignedDataView& v) {
       ASSERT_NE(Signer(v), nullptr);
       // The SEQUENCE header takes four bytes (30 82 and a two-byte length) when the content is
       // 256 to 65535 bytes long, so index 4 is the tag of the first field. 0x02 is INTEGER; a
       // certificate with an explicit version would have 0xA0 there.
       EXPECT_EQ(Signer(v)->pbToBeSigned[4], 0x02);  // the serial comes first
       EXPECT_EQ(Signer(v)->dwSubjectCNTag, 0x1Eu);  // BMPString
       EXPECT_EQ(Signer(v)->pbSubjectKeyId, nullptr);
     }},
    {"sha1-e3", DIGEST_SHA1, 1,
     [](const SignedDataView& v) {
       ASSERT_NE(Signer(v), nullptr);
       EXPECT_EQ(Hex(Signer(v)->pbExponent, Signer(v)->cbExponent), "03");
     }},
    {"sha1-md5cert", DIGEST_SHA1, 1,
     [](const SignedDataView& v) {
       ASSERT_NE(Signer(v), nullptr);
       // The certificate's signature digest is independent of the digest the file was signed with,
       // which this row gives as SHA-1.
       EXPECT_EQ(Signer(v)->nSignatureDigest, DIGEST_MD5);
     }},
};

class RealSignature : public testing::TestWithParam<Fixture> {};

TEST_P(RealSignature, ParsesLikeOpensslReadsIt) {
  const std::string name = GetParam().szName;
  const Bytes der = ReadFixture("signing", name + ".p7");
  const Description d = ReadDescription(name + ".p7.txt");
  ASSERT_FALSE(der.empty()) << "missing fixture " << FixturePath("signing", name + ".p7");
  const uint8_t* pb = der.data();
  SignedDataView v;
  ASSERT_TRUE(ParseSignedData(pb, pb + der.size(), &v));

  // Each digest kind is checked against the table row and then against the description, so the
  // enumerators' numeric values have to agree with the numbers written there.
  EXPECT_EQ(v.nContentDigest, GetParam().nDigest);
  EXPECT_EQ(v.nImageDigest, GetParam().nDigest);
  EXPECT_EQ(v.nSignerDigest, GetParam().nDigest);
  EXPECT_EQ(static_cast<long>(v.nContentDigest), Number(d, "content_digest"));
  EXPECT_EQ(static_cast<long>(v.nImageDigest), Number(d, "image_digest_kind"));
  EXPECT_EQ(static_cast<long>(v.nSignerDigest), Number(d, "signer_digest"));
  EXPECT_EQ(Offset(v.pbIndirectContent, pb), Number(d, "indirect_offset"));
  EXPECT_EQ(v.cbIndirectContent, Number(d, "indirect_length"));
  EXPECT_EQ(Offset(v.pbImageDigest, pb), Number(d, "image_digest_offset"));
  // A DigestKind's value doubles as the digest's length in bytes, which is why the next line can
  // pass it to Hex as a count: 20 for SHA-1, 16 for MD5.
  EXPECT_EQ(static_cast<long>(v.nImageDigest), Number(d, "image_digest_length"));
  EXPECT_EQ(Hex(v.pbImageDigest, v.nImageDigest), Value(d, "image_digest"));
  EXPECT_EQ(Hex(v.pbSignerSerial, v.cbSignerSerial), Value(d, "signer_serial"));
  EXPECT_EQ(Offset(v.pbAuthAttrs, pb), Number(d, "auth_attrs_offset"));
  EXPECT_EQ(v.cbAuthAttrs, Number(d, "auth_attrs_length"));
  EXPECT_EQ(Offset(v.pbMessageDigest, pb), Number(d, "message_digest_offset"));
  EXPECT_EQ(v.cbMessageDigest, Number(d, "message_digest_length"));
  EXPECT_EQ(static_cast<long>(v.cbMessageDigest), static_cast<long>(GetParam().nDigest));
  EXPECT_EQ(Offset(v.pbEncryptedDigest, pb), Number(d, "encrypted_digest_offset"));
  EXPECT_EQ(v.cbEncryptedDigest, Number(d, "encrypted_digest_length"));
  EXPECT_EQ(v.cbEncryptedDigest, 256u);  // RSA 2048

  // These must be ASSERTs, since the loop below reads one set of files for each certificate found.
  ASSERT_EQ(v.Certificates.size(), GetParam().nCertificates);
  ASSERT_EQ(static_cast<long>(v.Certificates.size()), Number(d, "certificates"));
  for (size_t i = 0; i < v.Certificates.size(); ++i) {
    SCOPED_TRACE("certificate " + std::to_string(i));
    const std::string stem = name + ".cert" + std::to_string(i);
    const CertificateRecord& r = v.Certificates[i];
    // This offset counts from the start of the signature, unlike those in ExpectCertificate.
    EXPECT_EQ(Offset(r.pbEncoded, pb), Number(d, "cert" + std::to_string(i) + "_offset"));
    EXPECT_EQ(Bytes(r.pbEncoded, r.pbEncoded + r.cbEncoded), ReadFixture("signing", stem + ".der"));
    ExpectCertificate(r, ReadDescription(stem + ".txt"));
  }
  GetParam().check(v);
}

// The same signature read where the verifier meets it: in the image's
// certificate table, bounded by the end of the table's first entry.
TEST_P(RealSignature, ParsesInsideTheSignedImage) {
  const std::string name = GetParam().szName;
  const Bytes image = ReadFixture("signing", name + ".exe");
  const Bytes der = ReadFixture("signing", name + ".p7");
  // Guarantees that the header field at 0x3C can be read.
  ASSERT_GT(image.size(), 0x200u);
  uint32_t lfanew = 0, table = 0, size = 0, length = 0;
  std::memcpy(&lfanew, &image[0x3C], 4);
  uint16_t magic = 0;
  // The optional header follows the 4-byte PE signature and the 20-byte file header, hence 24. Its
  // magic is 0x20B for PE32+.
  std::memcpy(&magic, &image[lfanew + 24], 2);
  // The certificate table is data directory 4, at 8 bytes an entry. The directories start 96 bytes
  // into a PE32 optional header and 112 into a PE32+ one: 24 + 96 + 32 = 152, and 24 + 112 + 32 =
  // 168.
  const uint32_t directory = lfanew + (magic == 0x20B ? 168 : 152);
  std::memcpy(&table, &image[directory], 4);
  std::memcpy(&size, &image[directory + 4], 4);
  // This directory entry holds a file offset, not a virtual address, so it indexes the image
  // directly. The table has to end the file.
  ASSERT_EQ(static_cast<size_t>(table) + size, image.size());
  std::memcpy(&length, &image[table], 4);
  ASSERT_LE(static_cast<size_t>(table) + length, image.size());
  // Skips the entry's 8-byte header: length, revision and type. The length counts that header, so
  // pbEnd is measured from the table's start.
  const uint8_t* pbStart = image.data() + table + 8;
  const uint8_t* pbEnd = image.data() + table + length;
  // The entry may be longer than the DER because of alignment padding, so the parse below has to
  // accept trailing bytes.
  ASSERT_GE(static_cast<size_t>(pbEnd - pbStart), der.size());

  SignedDataView v;
  ASSERT_TRUE(ParseSignedData(pbStart, pbEnd, &v));
  EXPECT_EQ(v.Certificates.size(), GetParam().nCertificates);
  EXPECT_EQ(Offset(v.pbEncryptedDigest, pbStart),
            Number(ReadDescription(name + ".p7.txt"), "encrypted_digest_offset"));

  // Exactly at the end of the DER the signature still parses; one byte
  // less and its last element no longer fits.
  EXPECT_TRUE(ParseSignedData(pbStart, pbStart + der.size(), &v));
  // v still holds the certificates of the successful parse above, so the check that follows shows
  // that a failed parse leaves none of them behind.
  EXPECT_FALSE(ParseSignedData(pbStart, pbStart + der.size() - 1, &v));
  EXPECT_TRUE(v.Certificates.empty());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RealSignature, testing::ValuesIn(kFixtures),
                         [](const auto& row) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "sha1-leaf" becomes "sha1_leaf".
                           std::string s = row.param.szName;
                           for (char& c : s) {
                             if (c == '-') c = '_';
                           }
                           return s;
                         });

}  // namespace
