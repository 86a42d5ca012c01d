/*
 * Tries the RSA checks on real signatures from fixtures, under one key with exponent 65537 and one
 * with exponent 3. Table rows either name a signature made with a wrong block or change a good one
 * in memory, and state the answer expected. A second table covers the bare digest form, and a
 * third checks certificates against the keys of right and wrong issuers. Keys are views into
 * certificate bytes, so each test keeps its ParsedCert alive while it uses them.
 */
#include "sign/pkcs7/rsa_signature.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sign/pkcs7/test_registry.h"

using Bytes = std::vector<uint8_t>;

namespace {

// A certificate read from a fixture; its record points into m_der.
struct ParsedCert {
  // A copy's record would still point into the source's bytes.
  ParsedCert(const ParsedCert&) = delete;  // the record points into m_der
  // Parses the member, not the argument: the record's pointers must stay good after the caller's
  // buffer is gone.
  explicit ParsedCert(const Bytes& der) : m_der(der) {
    const uint8_t* pbNext = nullptr;
    m_bParsed = ParseCertificate(m_der.data(), m_der.data() + m_der.size(), &record, &pbNext);
  }
  Bytes m_der;
  bool m_bParsed = false;
  CertificateRecord record;
};

// Returns a temporary built directly in the caller's variable (C++17), which is why a type without
// a copy constructor can be returned and its pointers stay right.
ParsedCert Cert(const char* szDir, const std::string& name) {
  return ParsedCert(ReadFileBytes(FixturePath(szDir, name + ".der")));
}

// One change to a good input, or one specially made signature, with the verdict expected.
struct RsaRow {
  const char* szName;
  const char* szSignature;  // fixtures/verify/<key>.rsa-<this>.sig
  // Works on the test's own copies. The exponent is passed as bytes of its own because the key's
  // pointer is set to them after the change.
  std::function<void(RsaPublicKey&, Bytes& sig, Bytes& digest, Bytes& exponent)> change;
  bool bValid;
};

void NoChange(RsaPublicKey&, Bytes&, Bytes&, Bytes&) {}

// Index 19 is the last byte of a SHA-1 digest. The added zero in SignatureOneByteLong keeps the
// value but breaks the length rule. Five leading zeros leave the exponent's bit length as it was,
// so that row passes, while a leading 01 00 00 00 00 before the exponent 3 makes it 5 * 8 + 1 = 41
// bits, above the limit of 32.
const RsaRow kRsaRows[] = {
    {"Genuine", "good", NoChange, true},
    {"PaddingByteNotFF", "badpad", NoChange, false},
    {"NoPaddingRun", "nopad", NoChange, false},
    {"DigestWithoutDigestInfo", "rawdigest", NoChange, false},
    {"SignatureByteChanged", "good", [](auto&, Bytes& s, auto&, auto&) { s[100] ^= 1; }, false},
    {"DigestByteChanged", "good", [](auto&, auto&, Bytes& d, auto&) { d[19] ^= 1; }, false},
    {"SignatureOneByteShort", "good", [](auto&, Bytes& s, auto&, auto&) { s.erase(s.begin()); }, false},
    {"SignatureOneByteLong", "good", [](auto&, Bytes& s, auto&, auto&) { s.insert(s.begin(), 0); }, false},
    {"SignatureEqualsModulus", "good",
     [](RsaPublicKey& k, Bytes& s, auto&, auto&) { s.assign(k.pbModulus, k.pbModulus + k.cbModulus); },
     false},
    {"ZeroExponent", "good", [](auto&, auto&, auto&, Bytes& e) { e.assign(e.size(), 0); }, false},
    {"ExponentWithLeadingZeros", "good",
     [](auto&, auto&, auto&, Bytes& e) { e.insert(e.begin(), {0, 0, 0, 0, 0}); }, true},
    {"ExponentOver32Bits", "good",
     [](auto&, auto&, auto&, Bytes& e) { e.insert(e.begin(), {1, 0, 0, 0, 0}); }, false},
};

// The tuple pairs a key's fixture name with a row, so each row runs under both keys.
class RsaCheck : public testing::TestWithParam<std::tuple<const char*, RsaRow>> {};

// The same table under e = 65537 and e = 3: the exponent's value is used.
TEST_P(RsaCheck, AcceptsOnlyTheExactEncodedBlock) {
  const char* szKey = std::get<0>(GetParam());
  const RsaRow& row = std::get<1>(GetParam());
  ParsedCert cert = Cert("signing", szKey);
  ASSERT_TRUE(cert.m_bParsed);
  RsaPublicKey key = KeyOfCertificate(cert.record);
  // Copied before the change so that a row can lengthen or clear the exponent without touching the
  // certificate.
  Bytes exponent(key.pbExponent, key.pbExponent + key.cbExponent);
  Bytes sig = ReadFileBytes(FixturePath("verify", std::string(szKey) + ".rsa-" + row.szSignature + ".sig"));
  Bytes digest = ReadFileBytes(FixturePath("verify", "rsa.digest"));
  ASSERT_EQ(digest.size(), 20u);
  // Checked before the change, so a row that alters the length starts from a correct one.
  ASSERT_EQ(sig.size(), key.cbModulus);
  row.change(key, sig, digest, exponent);
  // Set after the change, since inserting bytes may have moved the vector's storage.
  key.pbExponent = exponent.data();
  key.cbExponent = static_cast<uint32_t>(exponent.size());
  EXPECT_EQ(VerifyRsaSignature(key, sig.data(), static_cast<uint32_t>(sig.size()), DIGEST_SHA1,
                               digest.data()),
            row.bValid);
  // An MD5 check reads just the first 16 of the 20 digest bytes, so the same buffer serves.
  if (row.bValid) {
    // The same block never passes as an MD5 signature.
    EXPECT_FALSE(VerifyRsaSignature(key, sig.data(), static_cast<uint32_t>(sig.size()), DIGEST_MD5,
                                    digest.data()));
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, RsaCheck,
                         testing::Combine(testing::Values("root", "root-e3"), testing::ValuesIn(kRsaRows)),
                         [](const auto& row) {
                           // Test names may not contain a hyphen, so "root-e3" is replaced by a
                           // prefix built from the exponent.
                           std::string key = std::get<0>(row.param);
                           return (key == "root" ? std::string("E65537_") : std::string("E3_")) +
                                  std::get<1>(row.param).szName;
                         });

TEST(RsaCheck, DegenerateKeysFail) {
  uint8_t digest[20] = {};
  // With exponent 1 the power leaves the signature unchanged, so the value decrypted is known
  // without a real key.
  Bytes zeros(128, 0), one = {1}, sig(128, 0);
  sig[127] = 1;
  RsaPublicKey zeroModulus{zeros.data(), 128, one.data(), 1};
  EXPECT_FALSE(VerifyRsaSignature(zeroModulus, sig.data(), 128, DIGEST_SHA1, digest));
  // A modulus of 40 bytes leaves no room for eight padding bytes and a
  // SHA-1 DigestInfo (35 bytes).
  Bytes small(40, 0xFF);
  RsaPublicKey smallKey{small.data(), 40, one.data(), 1};
  Bytes smallSig(40, 0);
  // The value 2 is below the modulus, so this key passes the checks before the power and fails for
  // lack of room: 3 + 8 + 35 = 46 bytes are needed and there are 40.
  smallSig[39] = 2;
  EXPECT_FALSE(VerifyRsaSignature(smallKey, smallSig.data(), 40, DIGEST_SHA1, digest));
  // One byte above the limit. The signature has the same length, so the length comparison is not
  // what refuses it.
  Bytes huge(RSA_MAX_MODULUS_BYTES + 1, 0xFF);
  RsaPublicKey hugeKey{huge.data(), static_cast<uint32_t>(huge.size()), one.data(), 1};
  EXPECT_FALSE(VerifyRsaSignature(hugeKey, huge.data(), static_cast<uint32_t>(huge.size()),
                                  DIGEST_SHA1, digest));
  // DIGEST_NONE has no DigestInfo prefix, so the answer is given before the key is looked at.
  EXPECT_FALSE(VerifyRsaSignature(zeroModulus, sig.data(), 128, DIGEST_NONE, digest));
}

// The bare form (the digest without its DigestInfo): taken only when asked
// for, only for MD5 and SHA-1, only with exactly the digest's bytes after a
// full padding run; the DigestInfo form is taken either way.
struct FormRow {
  const char* szName;
  const char* szSignature;  // fixtures/verify/<key>.rsa-<this>.sig
  const char* szDigest;     // fixtures/verify/<this>.digest: the digest it is checked against
  DigestKind nDigest;
  bool bAllowBare;
  RsaBlockForm nForm;       // what the check must answer
};

// BareMd5ReadAsSha1 is checked against the "rsa" digest because a SHA-1 check reads 20 bytes. The
// SHA-256 row fails by the rule on kinds, even with the bare form allowed. The long, short and
// bad-padding rows show that the bare block is compared as strictly as the full one.
const FormRow kFormRows[] = {
    {"DigestInfo", "good", "rsa", DIGEST_SHA1, true, RSA_BLOCK_DIGEST_INFO},
    {"DigestInfoBareNotAsked", "good", "rsa", DIGEST_SHA1, false, RSA_BLOCK_DIGEST_INFO},
    {"BareSha1", "rawdigest", "rsa", DIGEST_SHA1, true, RSA_BLOCK_BARE_DIGEST},
    {"BareSha1NotAsked", "rawdigest", "rsa", DIGEST_SHA1, false, RSA_BLOCK_NONE},
    {"BareMd5", "rawmd5", "rsa-md5", DIGEST_MD5, true, RSA_BLOCK_BARE_DIGEST},
    {"BareMd5NotAsked", "rawmd5", "rsa-md5", DIGEST_MD5, false, RSA_BLOCK_NONE},
    {"BareSha1ReadAsMd5", "rawdigest", "rsa", DIGEST_MD5, true, RSA_BLOCK_NONE},
    {"BareMd5ReadAsSha1", "rawmd5", "rsa", DIGEST_SHA1, true, RSA_BLOCK_NONE},
    {"BareSha256NeverTaken", "rawsha256", "rsa-sha256", DIGEST_SHA256, true, RSA_BLOCK_NONE},
    {"BareOneByteLong", "rawlong", "rsa", DIGEST_SHA1, true, RSA_BLOCK_NONE},
    {"BareOneByteShort", "rawshort", "rsa", DIGEST_SHA1, true, RSA_BLOCK_NONE},
    {"BarePaddingByteNotFF", "rawbadpad", "rsa", DIGEST_SHA1, true, RSA_BLOCK_NONE},
};

// Combined with both keys, as in RsaCheck.
class RsaBlockForms : public testing::TestWithParam<std::tuple<const char*, FormRow>> {};

TEST_P(RsaBlockForms, AnswersTheFormThatMatched) {
  const char* szKey = std::get<0>(GetParam());
  const FormRow& row = std::get<1>(GetParam());
  ParsedCert cert = Cert("signing", szKey);
  ASSERT_TRUE(cert.m_bParsed);
  const RsaPublicKey key = KeyOfCertificate(cert.record);
  // Not const, because the last step of the test damages it.
  Bytes sig = ReadFileBytes(FixturePath("verify", std::string(szKey) + ".rsa-" + row.szSignature + ".sig"));
  const Bytes digest = ReadFileBytes(FixturePath("verify", std::string(row.szDigest) + ".digest"));
  ASSERT_EQ(sig.size(), key.cbModulus);
  // A kind's value is its length in bytes. More is allowed, since BareSha1ReadAsMd5 reads 16 bytes
  // from the 20-byte SHA-1 digest.
  ASSERT_GE(digest.size(), static_cast<size_t>(row.nDigest));
  const uint32_t cbSig = static_cast<uint32_t>(sig.size());
  EXPECT_EQ(VerifyRsaSignatureForm(key, sig.data(), cbSig, row.nDigest, digest.data(), row.bAllowBare),
            row.nForm);
  // The plain check takes the DigestInfo form alone.
  EXPECT_EQ(VerifyRsaSignature(key, sig.data(), cbSig, row.nDigest, digest.data()),
            row.nForm == RSA_BLOCK_DIGEST_INFO);
  // For rows that match, one changed bit in the middle of the signature must undo the match, even
  // with both forms allowed.
  if (row.nForm != RSA_BLOCK_NONE) {
    sig[cbSig / 2] ^= 1;
    EXPECT_EQ(VerifyRsaSignatureForm(key, sig.data(), cbSig, row.nDigest, digest.data(), true),
              RSA_BLOCK_NONE);
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, RsaBlockForms,
                         testing::Combine(testing::Values("root", "root-e3"), testing::ValuesIn(kFormRows)),
                         [](const auto& row) {
                           std::string key = std::get<0>(row.param);
                           return (key == "root" ? std::string("E65537_") : std::string("E3_")) +
                                  std::get<1>(row.param).szName;
                         });

// A certificate, the one whose key is tried on it, and whether that key signed it.
struct CertRow {
  const char* szName;
  const char* szCert;
  const char* szIssuer;
  bool bValid;
};

// The two false rows use sound certificates with the wrong key: once another root, once a
// certificate that is not the issuer.
const CertRow kCertRows[] = {
    {"Sha1ByRoot", "leaf", "root", true},
    {"Md5ByRoot", "leaf-md5", "root", true},
    {"IntermediateByRoot", "inter", "root", true},
    {"LeafByIntermediate", "leaf-inter", "inter", true},
    {"ExponentThreeByItsRoot", "leaf-e3", "root-e3", true},
    {"WrongIssuer", "leaf", "root-e3", false},
    {"NotIssuedByLeaf", "leaf-inter", "leaf", false},
};

class CertificateSignature : public testing::TestWithParam<CertRow> {};

TEST_P(CertificateSignature, VerifiesUnderItsIssuersKeyOnly) {
  const CertRow& row = GetParam();
  // Both objects must live through the test: the record and the issuer's key point into their
  // bytes.
  ParsedCert cert = Cert("signing", row.szCert), issuer = Cert("signing", row.szIssuer);
  ASSERT_TRUE(cert.m_bParsed && issuer.m_bParsed);
  // No profile is given, so this is the classic one, which reads nSignatureDigest.
  EXPECT_EQ(VerifyCertificateSignature(cert.record, KeyOfCertificate(issuer.record)), row.bValid);
  if (row.bValid) {
    // An unknown signature algorithm, and a changed signed part, never verify.
    CertificateRecord other = cert.record;
    // The copied record shares the certificate's bytes; only the digest kind differs, so the
    // failure comes from that field.
    other.nSignatureDigest = DIGEST_NONE;
    EXPECT_FALSE(VerifyCertificateSignature(other, KeyOfCertificate(issuer.record)));
    // The record points into m_der, so the change is seen without parsing again. The subtraction
    // gives the offset of the signed part, and 20 bytes further is inside it. This comes last
    // because it spoils the certificate for good.
    cert.m_der[cert.record.pbToBeSigned - cert.m_der.data() + 20] ^= 1;
    EXPECT_FALSE(VerifyCertificateSignature(cert.record, KeyOfCertificate(issuer.record)));
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, CertificateSignature, testing::ValuesIn(kCertRows),
                         [](const auto& row) { return std::string(row.param.szName); });

}  // namespace
