/*
 * Checks which certificate of a parsed signature is chosen as its signer, and whether a walk from
 * there reaches a root stored in the test registry. A case adds root certificates to a
 * CTestRegistry, calls LoadRootStore, obtains a SignedDataView, and passes the result of
 * SelectSignerCertificate to ChainToTrustedRoot. The certificate records point into the parsed
 * bytes, so those buffers must outlive the walk; several tests alter the records in place to reach
 * states the fixtures do not contain. The last two tests walk under a ChainPolicy and also check
 * the reason text it returns.
 */
#include "sign/pkcs7/signer_chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "sign/pkcs7/der_builder_test.h"
#include "sign/pkcs7/root_store.h"
#include "sign/pkcs7/test_registry.h"

namespace {

// A signature fixture parsed in place; the view points into m_der.
struct ParsedSignature {
  // A copy would own a new m_der while its view still pointed into the source's buffer, so copying
  // is ruled out.
  ParsedSignature(const ParsedSignature&) = delete;
  explicit ParsedSignature(const std::string& name)
      : m_der(ReadFileBytes(FixturePath("signing", name + ".p7"))) {
    // Parsing waits for the constructor body because m_der must hold the bytes first, and the
    // default initialisers of m_bParsed and view must already have run. A constructor returns no
    // result, so failure is kept in m_bParsed for the test to assert.
    m_bParsed = ParseSignedData(m_der.data(), m_der.data() + m_der.size(), &view);
  }
  Bytes m_der;
  bool m_bParsed = false;
  SignedDataView view;
};

// Gives text even for a null record or one without a common name, so that a wrong choice of signer
// shows up as a failed comparison and not as a crash. The name is counted by cbSubjectCN and is
// not treated as null-terminated.
std::string SubjectName(const CertificateRecord* p) {
  if (p == nullptr || p->pbSubjectCN == nullptr) return "<none>";
  return std::string(reinterpret_cast<const char*>(p->pbSubjectCN), p->cbSubjectCN);
}

// How the root is put into the registry: with its property blob, with no blob so that only the
// thumbprint in the key name identifies it, or with a blob padded one byte beyond
// ROOT_BLOB_CAPACITY.
enum RootForm { BLOB_BY_THUMBPRINT, NAME_ONLY, BLOB_TOO_LONG };

struct StoredRoot {
  const char* szStoreKey;
  const char* szDir;
  const char* szCert;
  RootForm form;
};

// One case of the table. szSigner is expected in untrusted rows too, because choosing the signer
// and trusting it are separate results.
struct ChainRow {
  const char* szName;
  const char* szSignature;
  std::vector<StoredRoot> roots;
  const char* szSigner;
  bool bTrusted;
};

// Rows are best read in pairs that differ in one thing. With an oversized blob, sha1-chain fails
// because neither the signature nor the store supplies the root certificate, while sha1-full
// carries the root itself and the thumbprint in the key name is enough to trust it.
const ChainRow kChainRows[] = {
    {"LeafUnderRootByIssuerName", "sha1-leaf", {{ROOT_STORE_KEY, "signing", "root.der", BLOB_BY_THUMBPRINT}},
     "Torvane Test Signer", true},
    {"RootInAuthRootStore", "sha1-leaf", {{AUTHROOT_STORE_KEY, "signing", "root.der", BLOB_BY_THUMBPRINT}},
     "Torvane Test Signer", true},
    {"ThroughIntermediate", "sha1-chain", {{ROOT_STORE_KEY, "signing", "root.der", BLOB_BY_THUMBPRINT}},
     "Torvane Chain Signer", true},
    {"Md5ChainThroughIntermediate", "md5-chain", {{ROOT_STORE_KEY, "signing", "root.der", BLOB_BY_THUMBPRINT}},
     "Torvane Chain Signer", true},
    // The stored root has another name; only the intermediate's authority
    // serial number names it.
    {"RootFoundByAuthoritySerial", "sha1-chain", {{ROOT_STORE_KEY, "verify", "root-alt.der", BLOB_BY_THUMBPRINT}},
     "Torvane Chain Signer", true},
    // A leaf names its root only by key id and name: the renamed root is
    // not found for it.
    {"RenamedRootNotNamedByLeaf", "sha1-leaf", {{ROOT_STORE_KEY, "verify", "root-alt.der", BLOB_BY_THUMBPRINT}},
     "Torvane Test Signer", false},
    {"CarriedRootTrustedByThumbprint", "sha1-full", {{ROOT_STORE_KEY, "signing", "root.der", NAME_ONLY}},
     "Torvane Chain Signer", true},
    {"RootWithOversizedBlobNotCarried", "sha1-chain", {{ROOT_STORE_KEY, "signing", "root.der", BLOB_TOO_LONG}},
     "Torvane Chain Signer", false},
    {"CarriedRootWithOversizedBlob", "sha1-full", {{ROOT_STORE_KEY, "signing", "root.der", BLOB_TOO_LONG}},
     "Torvane Chain Signer", true},
    {"SignerItselfByThumbprint", "sha1-leaf", {{ROOT_STORE_KEY, "signing", "leaf.der", NAME_ONLY}},
     "Torvane Test Signer", true},
    {"ExponentThreeRoot", "sha1-e3", {{ROOT_STORE_KEY, "signing", "root-e3.der", BLOB_BY_THUMBPRINT}},
     "Torvane E3 Signer", true},
    {"CertificateSignedWithMd5", "sha1-md5cert", {{ROOT_STORE_KEY, "signing", "root.der", BLOB_BY_THUMBPRINT}},
     "Torvane MD5 Cert", true},
    {"OtherRootOnly", "sha1-chain", {{ROOT_STORE_KEY, "signing", "root-e3.der", BLOB_BY_THUMBPRINT}},
     "Torvane Chain Signer", false},
    {"NoRoots", "sha1-full", {}, "Torvane Chain Signer", false},
};

class Chain : public testing::TestWithParam<ChainRow> {};

TEST_P(Chain, SelectsTheSignerAndWalksToARegistryRoot) {
  const ChainRow& row = GetParam();
  CTestRegistry registry;
  for (const StoredRoot& root : row.roots) {
    Bytes cert = ReadFixture(root.szDir, root.szCert);
    // Without this stop, a missing fixture could let the rows that expect no trust pass for the
    // wrong reason.
    ASSERT_FALSE(cert.empty()) << root.szCert;
    // Passing true puts two other properties ahead of the certificate, so the store reader has to
    // step over them to find it.
    Bytes blob = MakeRootBlob(cert, true);
    // The zeros go after the certificate property, which stays intact; the total length alone
    // makes this blob different from the usual one.
    if (root.form == BLOB_TOO_LONG) blob.resize(ROOT_BLOB_CAPACITY + 1, 0);
    registry.AddKey(root.szStoreKey, Thumbprint(cert), root.form == NAME_ONLY ? nullptr : &blob);
  }
  // Loading comes after the keys are added, and covers both stores whatever the row uses, since a
  // row may put its root in either. With no roots in the row, both loads meet a registry to which
  // nothing was added.
  LoadRootStore(ROOT_STORE_KEY);
  LoadRootStore(AUTHROOT_STORE_KEY);

  ParsedSignature sig(row.szSignature);
  ASSERT_TRUE(sig.m_bParsed);
  const CertificateRecord* pSigner = SelectSignerCertificate(sig.view);
  EXPECT_EQ(SubjectName(pSigner), row.szSigner);
  EXPECT_EQ(ChainToTrustedRoot(sig.view, pSigner), row.bTrusted);
}

// The row's szName becomes part of the test name, so it must be unique and consist of letters,
// digits and underscores, as googletest requires.
INSTANTIATE_TEST_SUITE_P(Rows, Chain, testing::ValuesIn(kChainRows),
                         [](const auto& row) { return std::string(row.param.szName); });

// Starts each test with root.der already stored and loaded, so that the test bodies vary only the
// signature or the policy. The blob here holds the certificate property alone.
class ChainWithRoot : public testing::Test {
 protected:
  void SetUp() override {
    Bytes cert = ReadFixture("signing", "root.der");
    m_blob = MakeRootBlob(cert, false);
    m_registry.AddKey(ROOT_STORE_KEY, Thumbprint(cert), &m_blob);
    LoadRootStore(ROOT_STORE_KEY);
  }
  CTestRegistry m_registry;
  Bytes m_blob;
};

// When no certificate has the signer's serial number, selection has to follow the issuer links
// among the carried certificates. The sha1-full fixture also carries the root, and both runs must
// still end at the same leaf.
TEST_F(ChainWithRoot, WithoutTheSerialTheSignerIsTheEndOfTheIssuerRun) {
  const uint8_t bNoSuchSerial[] = {0x7F};
  for (const char* szName : {"sha1-chain", "sha1-full"}) {
    ParsedSignature sig(szName);
    ASSERT_TRUE(sig.m_bParsed);
    // Only the signer's serial in the view is redirected. The certificates keep their own serial
    // numbers, so the lookup by serial finds nothing.
    sig.view.pbSignerSerial = bNoSuchSerial;
    sig.view.cbSignerSerial = 1;
    EXPECT_EQ(SubjectName(SelectSignerCertificate(sig.view)), "Torvane Chain Signer") << szName;
  }
  // One leaf that is neither self-issued nor anyone's issuer: no start.
  ParsedSignature leaf("sha1-leaf");
  leaf.view.pbSignerSerial = bNoSuchSerial;
  leaf.view.cbSignerSerial = 1;
  // Being the only certificate is not enough to be chosen: without a matching serial or an issuer
  // link, the result is null.
  EXPECT_EQ(SelectSignerCertificate(leaf.view), nullptr);
}

TEST_F(ChainWithRoot, FirstOfTwoCertificatesWithTheSerialIsTheSigner) {
  ParsedSignature sig("sha1-chain");
  ASSERT_TRUE(sig.m_bParsed);
  ASSERT_EQ(sig.view.Certificates.size(), 2u);
  // Both records receive the signer's serial number, which leaves their order as the only thing
  // that can decide.
  for (CertificateRecord& c : sig.view.Certificates) {
    c.pbSerialNumber = sig.view.pbSignerSerial;
    c.cbSerialNumber = sig.view.cbSignerSerial;
  }
  EXPECT_EQ(SelectSignerCertificate(sig.view), &sig.view.Certificates[0]);
  // A certificate without a subject common name is never chosen.
  sig.view.Certificates[0].pbSubjectCN = nullptr;
  // The serial numbers still match in both records, so losing its common name is what moves the
  // choice from the first to the second.
  EXPECT_EQ(SelectSignerCertificate(sig.view), &sig.view.Certificates[1]);
}

TEST_F(ChainWithRoot, ALinkSignedWithAnUnknownAlgorithmBreaksTheChain) {
  ParsedSignature sig("sha1-chain");
  const CertificateRecord* pSigner = SelectSignerCertificate(sig.view);
  // The untouched chain must hold first; otherwise the refusal at the end would not show that the
  // changed digest caused it.
  ASSERT_TRUE(ChainToTrustedRoot(sig.view, pSigner));
  for (CertificateRecord& c : sig.view.Certificates) {
    // The signer's record is left alone, so the break lies one step higher, at the intermediate's
    // own signature.
    if (&c != pSigner) c.nSignatureDigest = DIGEST_NONE;  // as for md2WithRSAEncryption
  }
  EXPECT_FALSE(ChainToTrustedRoot(sig.view, pSigner));
}

TEST_F(ChainWithRoot, SelfSignedSignerOutsideTheStoresFails) {
  // root-e3 carried as its own signer: self-issued, not in the registry.
  Bytes der = ReadFixture("signing", "root-e3.der");
  SignedDataView view;
  // The view is assembled by hand from one certificate. The record must exist before
  // ParseCertificate fills it, and der must stay alive because the record points into it.
  view.Certificates.resize(1);
  const uint8_t* pbNext = nullptr;
  ASSERT_TRUE(ParseCertificate(der.data(), der.data() + der.size(), &view.Certificates[0], &pbNext));
  // Using the certificate's own serial as the signer's makes the lookup by serial succeed, so the
  // test reaches the question of trust.
  view.pbSignerSerial = view.Certificates[0].pbSerialNumber;
  view.cbSignerSerial = view.Certificates[0].cbSerialNumber;
  const CertificateRecord* pSigner = SelectSignerCertificate(view);
  ASSERT_EQ(pSigner, &view.Certificates[0]);
  // A valid self-signature does not make a root trusted: the store holds root.der, and nothing
  // links this certificate to it.
  EXPECT_FALSE(ChainToTrustedRoot(view, pSigner));
}

// Old certificates name their signature algorithm by the OIW identifiers.
// The outer algorithm identifier lies outside the signed part, so one
// certificate of a real chain (the intermediate, or the signer's own when it
// is the only one) is re-encoded with another identifier and its signature
// still holds.
struct OiwRow {
  const char* szName;
  const char* szSignature;  // sha1-chain: root > SHA-1 > inter > leaf; sha1-md5cert: root > MD5 > leaf
  // Selects the record to re-encode: the signer's own when true, otherwise the other one, which
  // requires a signature with exactly two certificates.
  bool bSignerItself;
  // A complete encoded AlgorithmIdentifier, spliced in as it stands. This is why a row can leave
  // out the parameters by building the SEQUENCE itself.
  Bytes outerAlgorithm;
  bool bTrusted;
};

// The signature bytes are the same in trusted and refused rows of one fixture. In
// Md5NamedOverSha1, for instance, the intermediate was signed over a SHA-1 digest, so checking it
// with MD5 cannot match.
const OiwRow kOiwRows[] = {
    {"Sha1IntermediateUnderOiwIdentifier", "sha1-chain", false, AlgorithmId(OID_SHA1_WITH_RSA_OIW),
     true},
    {"Md5SignerUnderOiwIdentifier", "sha1-md5cert", true, AlgorithmId(OID_MD5_WITH_RSA_OIW), true},
    {"Sha1UnderOiwWithoutParameters", "sha1-chain", false, Seq({Oid(OID_SHA1_WITH_RSA_OIW)}), true},
    // The identifier decides the digest: naming the other one fails.
    {"Md5NamedOverSha1", "sha1-chain", false, AlgorithmId(OID_MD5_WITH_RSA_OIW), false},
    {"Sha1NamedOverMd5", "sha1-md5cert", true, AlgorithmId(OID_SHA1_WITH_RSA_OIW), false},
    {"Sha256NotKnownToTheseChecks", "sha1-chain", false, AlgorithmId(OID_SHA256_WITH_RSA), false},
};

// Takes the loaded root from ChainWithRoot and its rows from WithParamInterface. TestWithParam
// would bring in testing::Test a second time.
class OiwChain : public ChainWithRoot, public testing::WithParamInterface<OiwRow> {};

// Walks the chain unchanged, re-encodes one certificate with the row's identifier, parses it over
// the old record and walks again. The record keeps its address, so pSigner stays valid even when
// it is the one replaced.
TEST_P(OiwChain, IntermediateSignedUnderTheOiwIdentifier) {
  const OiwRow& row = GetParam();
  ParsedSignature sig(row.szSignature);
  ASSERT_TRUE(sig.m_bParsed);
  const CertificateRecord* pSigner = SelectSignerCertificate(sig.view);
  ASSERT_NE(pSigner, nullptr);
  ASSERT_TRUE(ChainToTrustedRoot(sig.view, pSigner));

  // Casting const away is allowed here because the record belongs to the non-const sig.view.
  CertificateRecord* pChanged = const_cast<CertificateRecord*>(pSigner);
  if (!row.bSignerItself) {
    ASSERT_EQ(sig.view.Certificates.size(), 2u);
    // The order of certificates in the signature is not assumed: of the two, the one that is not
    // the signer is the intermediate.
    pChanged = &sig.view.Certificates[0] == pSigner ? &sig.view.Certificates[1]
                                                     : &sig.view.Certificates[0];
  }
  CertificateRecord& intermediate = *pChanged;
  const Bytes tbs(intermediate.pbToBeSigned, intermediate.pbToBeSigned + intermediate.cbToBeSigned);
  // A BIT STRING's content begins with its count of unused bits. pbSignature leaves that octet
  // out, so the zero is put back before the value is wrapped again.
  const Bytes signature = Cat({{0x00}, Bytes(intermediate.pbSignature,
                                            intermediate.pbSignature + intermediate.cbSignature)});
  // The three parts of a certificate in their fixed order: signed part, algorithm, signature.
  // After the parse below the record points into this buffer instead of m_der, so it must live
  // until the last walk.
  const Bytes reencoded = Tlv(0x30, Cat({tbs, row.outerAlgorithm, Tlv(0x03, signature)}));
  const uint8_t* pbNext = nullptr;
  ASSERT_TRUE(ParseCertificate(reencoded.data(), reencoded.data() + reencoded.size(), &intermediate,
                               &pbNext));
  EXPECT_EQ(ChainToTrustedRoot(sig.view, pSigner), row.bTrusted);
}

INSTANTIATE_TEST_SUITE_P(Rows, OiwChain, testing::ValuesIn(kOiwRows),
                         [](const auto& row) { return std::string(row.param.szName); });

// The modern walk: every certificate of the chain (here the signer and its
// intermediate; the stored root vouches for the last) within its validity
// at the given time, with the reason in words; the classic walk ignores time.
TEST_F(ChainWithRoot, ModernWalkChecksValidityAtTheGivenTime) {
  Bytes der = ReadFixture("signing", "sha1-chain.p7");
  SignedDataView view;
  ASSERT_TRUE(ParseSignedData(der.data(), der.data() + der.size(), &view, PROFILE_MODERN));
  const CertificateRecord* pSigner = SelectSignerCertificate(view);
  ASSERT_NE(pSigner, nullptr);
  // Narrows to the period in which all the carried certificates are valid: the latest start and
  // the earliest end. Periods 100 to 200 and 150 to 300 would give 150 to 200. The extreme
  // starting values let the first certificate set both ends.
  int64_t nFrom = INT64_MIN, nUntil = INT64_MAX;
  for (const CertificateRecord& c : view.Certificates) {
    ASSERT_TRUE(c.bValidity);
    nFrom = std::max(nFrom, c.nNotBefore);
    nUntil = std::min(nUntil, c.nNotAfter);
  }
  ASSERT_LT(nFrom, nUntil);
  // Both ends of the period belong to it: nFrom and nUntil are trusted, and one step outside
  // either is refused with text that tells the two sides apart.
  struct {
    int64_t nTime;
    bool bTrusted;
    const char* szReason;
  } const rows[] = {
      {nFrom - 1, false, "is not valid before"},
      {nFrom, true, ""},
      {(nFrom + nUntil) / 2, true, ""},
      {nUntil, true, ""},
      {nUntil + 1, false, "expired"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.nTime);
    std::string strReason;
    ChainPolicy policy;
    policy.nProfile = PROFILE_MODERN;
    policy.nTime = row.nTime;
    policy.pstrReason = &strReason;
    EXPECT_EQ(ChainToTrustedRoot(view.Certificates, pSigner, policy), row.bTrusted);
    // For trusted rows szReason is empty, and an empty string is found in any text, so this line
    // checks only the refusals. The next one requires the reason to be empty exactly when the
    // chain is trusted.
    EXPECT_NE(strReason.find(row.szReason), std::string::npos) << strReason;
    EXPECT_EQ(strReason.empty(), row.bTrusted) << strReason;
    // The classic walk has no time.
    EXPECT_TRUE(ChainToTrustedRoot(view, pSigner));
  }
}

// The signer's extended key usage, when it has one, must allow the purpose
// asked for; the intermediate's is not looked at.
TEST_F(ChainWithRoot, ModernWalkChecksTheSignersKeyUsage) {
  Bytes der = ReadFixture("signing", "sha1-chain.p7");
  SignedDataView view;
  ASSERT_TRUE(ParseSignedData(der.data(), der.data() + der.size(), &view, PROFILE_MODERN));
  CertificateRecord* pSigner = const_cast<CertificateRecord*>(SelectSignerCertificate(view));
  ASSERT_NE(pSigner, nullptr);
  CertificateRecord& intermediate =
      &view.Certificates[0] == pSigner ? view.Certificates[1] : view.Certificates[0];
  // The usage list is kept as the content of its SEQUENCE, a plain run of OBJECT IDENTIFIER
  // elements. Joining two of them with Cat therefore makes a list of two.
  const Bytes codeSigning = Oid(OID_KP_CODE_SIGNING);
  const Bytes serverOnly = Oid(OID_KP_SERVER_AUTH);
  const Bytes any = Oid(OID_ANY_EXT_KEY_USAGE);
  const Bytes both = Cat({serverOnly, codeSigning});
  const Bytes none;
  // Code signing need not come first in the list, and the any-purpose identifier counts as
  // allowing it. An empty list allows nothing, unlike an absent extension, which sets no limit.
  struct {
    const char* szName;
    const Bytes* pUsage;  // null: no extended key usage extension
    bool bTrusted;
  } const rows[] = {
      {"absent", nullptr, true},         {"code signing", &codeSigning, true},
      {"server only", &serverOnly, false}, {"any purpose", &any, true},
      {"server then code", &both, true},  {"empty list", &none, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.szName);
    // A present extension with an empty list still points somewhere.
    static const uint8_t bSomewhere = 0;
    pSigner->pbExtKeyUsage =
        row.pUsage == nullptr ? nullptr : (row.pUsage->empty() ? &bSomewhere : row.pUsage->data());
    pSigner->cbExtKeyUsage = row.pUsage == nullptr ? 0 : static_cast<uint32_t>(row.pUsage->size());
    // The intermediate gets a usage that would be refused on the signer, so the trusted rows would
    // fail if the walk looked at it.
    intermediate.pbExtKeyUsage = serverOnly.data();
    intermediate.cbExtKeyUsage = static_cast<uint32_t>(serverOnly.size());
    std::string strReason;
    ChainPolicy policy;
    policy.nProfile = PROFILE_MODERN;
    policy.nTime = (pSigner->nNotBefore + pSigner->nNotAfter) / 2;
    // The policy takes the bare content bytes of the identifier, whereas the certificate's list
    // holds whole elements with tag and length.
    policy.pbRequiredUsage = OID_KP_CODE_SIGNING;
    policy.cbRequiredUsage = sizeof OID_KP_CODE_SIGNING;
    policy.pstrReason = &strReason;
    EXPECT_EQ(ChainToTrustedRoot(view.Certificates, pSigner, policy), row.bTrusted) << strReason;
    EXPECT_EQ(strReason.find("does not allow code signing") != std::string::npos, !row.bTrusted)
        << strReason;
  }
}

}  // namespace
