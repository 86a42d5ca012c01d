// Real files that no one here made: signed Windows programs and libraries
// from public npm packages (tests/signing/fetch_npm_signed.sh), with
// Debian's CA bundle and the self-signed certificates the files carry as
// the only roots. What osslsigncode said of each, as of the time the files
// were fetched, is the yardstick for the modern verdict at that same time
// and every timestamp verdict: neither drifts as certificates expire.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ansi_text.h"
#include "platform/text16.h"
#include "sign/api/export_core.h"
#include "sign/api/own_routes.h"
#include "sign/api/sign.h"
#include "sign/pkcs7/root_files.h"
#include "sign/pkcs7/root_store.h"
#include "sign/pkcs7/signed_data.h"
#include "sign/pkcs7/test_registry.h"
#include "sign/verify/certificate_table.h"
#include "sign/verify/pe_image.h"
#include "sign/verify/catalog_test_folder.h"
#include "sign/verify/own_route.h"
#include "sign/verify/modern_verify.h"

namespace {

std::string CachePath(const std::string& name) {
  const char* pszBinary = std::getenv("TV_BINARY_DIR");
  return std::string(pszBinary != nullptr ? pszBinary : ".") + "/cache/npm-signed/" + name;
}

// What each file is: its signers in the modern report's order, and what
// CheckFileSign_Own answers (0 for every one: it reads MD5 and SHA-1
// certificate signatures only, and the SHA-1 signatures here chain through
// SHA-256 certificates or to no root of the bundle).
struct RealFile {
  const char* szName;
  const char* szSigners;  // '|' between signatures
  int nClassic;
};

const RealFile kFiles[] = {
    {"iscc-5.5.9.exe", "Open Source Developer, Martijn Laan|Korton Group B.V.", 0},
    {"iscc-6.3.1.exe", "Open Source Developer, Martijn Laan", 0},
    {"node-20.11.1.exe", "OpenJS Foundation", 0},
    {"node-7.10.1.exe", "Node.js Foundation", 0},
    {"signtool-2010.exe", "Microsoft Corporation", 0},
    {"signtool-2021.exe", "Microsoft Corporation", 0},
    {"snoretoast-x64.exe", "K Desktop Environment e.V.", 0},
    {"vcruntime140-arm64.dll",
     "Microsoft Windows Software Compatibility Publisher|Microsoft Corporation", 0},
    {"vcruntime140-x64.dll", "Microsoft Corporation|Microsoft Corporation", 0},
    {"steam_api-2016.dll", "Valve", 0},
};

// osslsigncode.tsv: file -> verdict and its signatures' words.
struct OsslRow {
  std::string strVerdict;               // ok | failed
  std::vector<std::string> signatures;  // INDEX:ok|failed/ts:ok|failed|none
};

std::map<std::string, OsslRow> ReadOsslsigncode() {
  std::map<std::string, OsslRow> rows;
  std::ifstream in(CachePath("osslsigncode.tsv"));
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::stringstream fields(line);
    std::string name, verdict, signatures, word;
    std::getline(fields, name, '\t');
    std::getline(fields, verdict, '\t');
    std::getline(fields, signatures, '\t');
    OsslRow row{verdict, {}};
    std::stringstream words(signatures);
    while (words >> word) row.signatures.push_back(word);
    rows[name] = row;
  }
  return rows;
}

class NpmSigned : public testing::Test {
 protected:
  void SetUp() override {
    ReleaseRootStore();
    const String16 roots = Utf8ToString16(CachePath("roots.pem"));
    RootFilesSummary summary;
    ASSERT_EQ(LoadRootFiles(roots.c_str(), &summary), ROOT_FILES_OK)
        << "no roots: is TV_BINARY_DIR set, and the cache made (target tv_npm_signed)?";
    m_ossl = ReadOsslsigncode();
    ASSERT_EQ(m_ossl.size(), std::size(kFiles)) << "osslsigncode.tsv and the table differ";
    m_options.nNow = ReadFetchTime(CachePath("fetch-time.txt"));
    ASSERT_GT(m_options.nNow, 0) << "no fetch-time.txt in the cache";
    SystemCatalogFolder();  // a system directory of the test's own, no catalogs
  }
  void TearDown() override { ReleaseRootStore(); }

  std::map<std::string, OsslRow> m_ossl;
  ModernOptions m_options;  // verified as of the fetch
};

// Every file, signature and timestamp as osslsigncode judged them: the
// file's verdict, each signature's, and whether each has a timestamp that
// verifies. Signers are those the table names.
TEST_F(NpmSigned, ModernAgreesWithOsslsigncode) {
  for (const RealFile& file : kFiles) {
    SCOPED_TRACE(file.szName);
    const OsslRow& ossl = m_ossl[file.szName];
    const String16 path = Utf8ToString16(CachePath(std::string("files/") + file.szName));
    FileReport report;
    VerifyFileModern(path.c_str(), nullptr, &report, m_options);
    EXPECT_EQ(report.bVerified, ossl.strVerdict == "ok") << report.strReason;
    EXPECT_FALSE(report.bCatalog);
    ASSERT_EQ(report.signatures.size(), ossl.signatures.size());
    std::string strSigners;
    for (size_t i = 0; i < report.signatures.size(); ++i) {
      const SignatureReport& signature = report.signatures[i];
      SCOPED_TRACE(signature.strWhere + ": " + signature.strReason + "; timestamp: " +
                   signature.strTimestamp);
      const std::string& word = ossl.signatures[i];
      EXPECT_EQ(word.rfind(std::to_string(i) + ":", 0), 0u) << word;
      EXPECT_EQ(signature.bVerified, word.find(":ok/") != std::string::npos) << word;
      EXPECT_EQ(signature.bTimestamped, word.find("/ts:ok") != std::string::npos) << word;
      EXPECT_EQ(signature.strTimestamp == "no timestamp", word.find("/ts:none") != std::string::npos)
          << word;
      // Every timestamp here reads, whatever its chain says: tokens whose
      // certificates set holds other kinds of certificate, countersignatures
      // of version 0.
      EXPECT_EQ(signature.strTimestamp.find("not read"), std::string::npos) << signature.strTimestamp;
      EXPECT_FALSE(signature.strTimestamp.empty());
      strSigners += (i == 0 ? "" : "|") + signature.strSigner;
    }
    EXPECT_EQ(strSigners, file.szSigners);
  }
}

// steam_api-2016.dll's countersignature holds the bare SHA-1 digest of its
// signed attributes in its RSA block, without DigestInfo, as one large
// timestamp service signed for years; the modern profile takes that form in
// a PKCS#9 countersignature. With the bundle alone the timestamp's chain
// stops short of its 1997 root, which no bundle here holds: the timestamp
// fails at its chain, past its signature (osslsigncode stops at the same
// chain; given that root, it answers such files "bad signature"). With the
// countersigner's own CA trusted in the root's place, the timestamp
// verifies, in the bare form, at its time; the file still fails, as its
// signer's issuing CA is not in it.
TEST_F(NpmSigned, BareDigestCountersignatureVerifies) {
  const String16 path = Utf8ToString16(CachePath("files/steam_api-2016.dll"));
  FileReport report;
  VerifyFileModern(path.c_str(), nullptr, &report, m_options);
  ASSERT_EQ(report.signatures.size(), 1u);
  const SignatureReport& bundleOnly = report.signatures[0];
  EXPECT_FALSE(bundleOnly.bTimestamped);
  EXPECT_NE(bundleOnly.strTimestamp.find("chain: "), std::string::npos) << bundleOnly.strTimestamp;
  EXPECT_EQ(bundleOnly.strTimestamp.find("does not verify under its key"), std::string::npos)
      << bundleOnly.strTimestamp;

  const String16 anchor = Utf8ToString16(CachePath("tsa-anchor.pem"));
  RootFilesSummary summary;
  ASSERT_EQ(LoadRootFiles(anchor.c_str(), &summary), ROOT_FILES_OK);
  VerifyFileModern(path.c_str(), nullptr, &report, m_options);
  ASSERT_EQ(report.signatures.size(), 1u);
  const SignatureReport& anchored = report.signatures[0];
  EXPECT_TRUE(anchored.bTimestamped) << anchored.strTimestamp;
  EXPECT_EQ(anchored.strTimestamp, std::string("verified (") + BARE_COUNTERSIGNATURE_TEXT + ")");
  EXPECT_EQ(anchored.nSigningTime, 1462306542);  // 2016-05-03 20:15:42 UTC
  EXPECT_EQ(anchored.strDigest, "sha1");
  EXPECT_FALSE(anchored.bVerified);
  EXPECT_NE(anchored.strReason.find("chain: "), std::string::npos) << anchored.strReason;
}

// The classic verdict of each file, recorded: it must change only by a
// deliberate change of the export's rules.
TEST_F(NpmSigned, ClassicAnswersAsRecorded) {
  for (const RealFile& file : kFiles) {
    SCOPED_TRACE(file.szName);
    const std::string path = CachePath(std::string("files/") + file.szName);
    char szSigner[SIGN_SIGNER_BYTES];
    std::memset(szSigner, 0x7E, sizeof szSigner);
    uint32_t dwStatus = 0xFFFFFFFF;
    EXPECT_EQ(CheckFileSignOwn(OwnRoutes(), path.c_str(), szSigner, &dwStatus), file.nClassic);
    EXPECT_EQ(dwStatus, 0u);
    if (file.nClassic == 0) {
      EXPECT_EQ(szSigner[0], 0x7E);
    }
  }
}

// Small edits of the real files that no signature covers: the first
// signature's SignerInfo names its signer by another issuer Name, or by a
// serial number no certificate has. The signer's certificate is then not
// among the certificates (RFC 5652, 5.3), whatever a certificate with the
// same serial number or the issuer run would offer; osslsigncode says
// "signer certificate not found" of such a file.
TEST_F(NpmSigned, SignerNamedOtherwiseIsNotAmongTheCertificates) {
  for (const RealFile& file : kFiles) {
    for (const bool bIssuer : {true, false}) {
      SCOPED_TRACE(std::string(file.szName) + (bIssuer ? ": issuer changed" : ": serial changed"));
      std::vector<uint8_t> image = ReadFileBytes(CachePath(std::string("files/") + file.szName));
      const uint32_t cbFile = static_cast<uint32_t>(image.size());
      const uint32_t dwTable = LocateCertificateTable(image.data(), cbFile);
      ASSERT_NE(dwTable, 0u);
      const CertificateEntryHeader entry = ReadCertificateEntryHeader(image.data() + dwTable);
      const uint8_t* pbSignature = image.data() + dwTable + WIN_CERT_HEADER_SIZE;
      SignedDataView view;
      ASSERT_TRUE(ParseSignedData(pbSignature, image.data() + dwTable + entry.cbLength, &view,
                                  PROFILE_MODERN));
      const uint8_t* pbChanged = bIssuer ? view.signer.pbIssuerName + view.signer.cbIssuerName - 1
                                         : view.signer.pbSerial + view.signer.cbSerial - 1;
      image[static_cast<size_t>(pbChanged - image.data())] ^= 0x01;
      FileReport report;
      VerifyImageModern(image.data(), cbFile, &report);
      ASSERT_FALSE(report.signatures.empty());
      EXPECT_FALSE(report.signatures[0].bVerified);
      EXPECT_EQ(report.signatures[0].strReason.rfind(
                    "the signer's certificate is not among the certificates", 0),
                0u)
          << report.signatures[0].strReason;
    }
  }
}

}  // namespace
