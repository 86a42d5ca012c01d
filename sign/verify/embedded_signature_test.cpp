/*
 * Breaks signed images one field at a time, and reads fixture files from disk, to pin down the
 * result code for each case. Root certificates go into a test registry first, because a signature
 * verifies only when its chain reaches a registry root. For the change tests, Locate parses the
 * untouched file into offsets, a table row edits bytes at one of them, and VerifyMappedImage must
 * give the row's result. The file tests go through VerifyEmbeddedSignature by path, so failures to
 * open or map are covered too. In both tables' tests the name buffer and signed flag start with
 * marker values, which shows whether the call wrote them.
 */
#include "sign/verify/embedded_signature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "sign/result_codes.h"
#include "sign/pkcs7/root_store.h"
#include "sign/pkcs7/signed_data.h"
#include "sign/pkcs7/test_registry.h"
#include "sign/verify/own_route.h"
#include "sign/verify/pe_image.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The test roots, in a registry of this test's own.
class WithTestRoots : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* szRoot : {"root.der", "root-e3.der"}) {
      Bytes cert = ReadFileBytes(FixturePath("signing", szRoot));
      ASSERT_FALSE(cert.empty()) << "fixtures missing: is TV_BINARY_DIR set?";
      m_blobs.push_back(MakeRootBlob(cert, true));
      m_registry.AddKey(ROOT_STORE_KEY, Thumbprint(cert), &m_blobs.back());
    }
  }
  CTestRegistry m_registry;
  std::vector<Bytes> m_blobs;
};

// The top byte is widened before its shift: a byte promotes to int, and 0x80 << 24 does not fit
// there. Bytes 78 56 34 12 give 0x12345678.
uint32_t Le32(const Bytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Overwrites four bytes in place, lowest first, so the file's size and the offsets in Layout stay
// as they were.
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Where the parts of a signed image lie, found once in the untouched file.
struct Layout {
  // Offsets from the start of the file. T stays 0 when no table was found or its signature did not
  // parse, which the test takes as a failed setup.
  uint32_t L = 0, T = 0, dwCertDir = 0;
  size_t dwContentTypeOid = 0, dwIndirect = 0, dwImageDigest = 0, dwMessageDigest = 0;
  size_t dwEncryptedDigest = 0, dwAuthAttrs = 0, cbAuthAttrs = 0, dwSignerSerial = 0;
};

Layout Locate(const Bytes& file) {
  Layout lay;
  // The DOS header keeps the offset of the PE signature at 0x3C.
  lay.L = Le32(file, 0x3C);
  // The optional header follows the 4-byte PE signature and the 20-byte COFF header, hence L + 24;
  // its magic is 0x20B for PE32+.
  bool bPlus = (file[lay.L + 24] | (file[lay.L + 25] << 8)) == 0x20B;
  // The certificate entry is the fifth 8-byte data directory, 32 bytes into the array. The array
  // starts 112 bytes into a PE32+ optional header and 96 into a PE32 one: 24 + 112 + 32 = 168, 24
  // + 96 + 32 = 152.
  lay.dwCertDir = lay.L + (bPlus ? 168 : 152);
  lay.T = LocateCertificateTable(file.data(), static_cast<uint32_t>(file.size()));
  SignedDataView view;
  const uint8_t* pb = file.data();
  // The entry's first field is its length, counted from the entry's own start, so the signature
  // runs from T + 8 to T + length.
  if (lay.T == 0 || !ParseSignedData(pb + lay.T + 8, pb + lay.T + Le32(file, lay.T), &view)) return Layout();
  // Skips the 8-byte entry header, the 4-byte SEQUENCE header and the identifier's tag and length,
  // landing on the first of its 9 content bytes; ContentTypeChanged flips the last, at + 8.
  lay.dwContentTypeOid = lay.T + 8 + 4 + 2;  // 30 82 xx xx, 06 09
  // The view's pointers lead into this file's buffer. They are kept as offsets because a row may
  // grow the vector (ByteAppended), and that can move its storage.
  lay.dwIndirect = view.pbIndirectContent - pb;
  lay.dwImageDigest = view.pbImageDigest - pb;
  lay.dwMessageDigest = view.pbMessageDigest - pb;
  lay.dwEncryptedDigest = view.pbEncryptedDigest - pb;
  lay.dwAuthAttrs = view.pbAuthAttrs - pb;
  lay.cbAuthAttrs = view.cbAuthAttrs;
  lay.dwSignerSerial = view.pbSignerSerial - pb;
  return lay;
}

// One edit and the result it must give. The edit gets offsets taken before any change, so it can
// reach a field even when the change makes the file unparsable.
struct ChangeRow {
  const char* szName;
  std::function<void(Bytes&, const Layout&)> change;
  int nResult;
};

// CheckSumChanged still verifies because the Authenticode digest leaves out the CheckSum field, at
// L + 24 + 64 = L + 88. The rows divide on whether a table is still found: one that no longer ends
// the file, or whose offset is cleared, counts as no signature, while a table that is found but
// fails a check makes the signature invalid.
const ChangeRow kChangeRows[] = {
    {"Untouched", [](Bytes&, const Layout&) {}, SIGN_OK},
    {"CheckSumChanged", [](Bytes& f, const Layout& l) { Put32(f, l.L + 88, 0x12345678); }, SIGN_OK},
    {"ByteAppended", [](Bytes& f, const Layout&) { f.push_back(0); }, SIGN_NO_EMBEDDED_SIGNATURE},
    {"DirectoryEntryCleared", [](Bytes& f, const Layout& l) { Put32(f, l.dwCertDir, 0); },
     SIGN_NO_EMBEDDED_SIGNATURE},
    {"DosHeaderByte", [](Bytes& f, const Layout&) { f[0x20] ^= 1; }, SIGN_EMBEDDED_INVALID},
    {"HeaderByteBetweenCheckSumAndDirectory", [](Bytes& f, const Layout& l) { f[l.L + 100] ^= 1; },
     SIGN_EMBEDDED_INVALID},
    {"HeaderByteAfterDirectory", [](Bytes& f, const Layout& l) { f[l.dwCertDir + 8] ^= 1; },
     SIGN_EMBEDDED_INVALID},
    {"SectionByte", [](Bytes& f, const Layout&) { f[0x200] ^= 1; }, SIGN_EMBEDDED_INVALID},
    {"LastByteBeforeTable", [](Bytes& f, const Layout& l) { f[l.T - 1] ^= 1; }, SIGN_EMBEDDED_INVALID},
    {"Revision0100", [](Bytes& f, const Layout& l) { f[l.T + 4] = 0x00, f[l.T + 5] = 0x01; },
     SIGN_EMBEDDED_INVALID},
    {"CertificateType0001", [](Bytes& f, const Layout& l) { f[l.T + 6] = 0x01; }, SIGN_EMBEDDED_INVALID},
    {"EntryLongerThanFile",
     [](Bytes& f, const Layout& l) { Put32(f, l.T, static_cast<uint32_t>(f.size()) - l.T + 1); },
     SIGN_EMBEDDED_INVALID},
    {"EntryShorterThanItsHeader", [](Bytes& f, const Layout& l) { Put32(f, l.T, 4); }, SIGN_EMBEDDED_INVALID},
    {"EntryEndsBeforeSignature", [](Bytes& f, const Layout& l) { Put32(f, l.T, 100); }, SIGN_EMBEDDED_INVALID},
    // The table claims to start inside the headers (it still ends the file).
    {"TableOverlapsItsDirectoryEntry",
     [](Bytes& f, const Layout& l) {
       // The directory entry fills 8 bytes, so a table starting at its offset + 7 overlaps just
       // its last byte. The size written next makes offset + size equal the file size, so the
       // table is not dismissed as missing.
       Put32(f, l.dwCertDir, l.dwCertDir + 7);
       Put32(f, l.dwCertDir + 4, static_cast<uint32_t>(f.size()) - (l.dwCertDir + 7));
     },
     SIGN_EMBEDDED_INVALID},
    {"ContentTypeChanged", [](Bytes& f, const Layout& l) { f[l.dwContentTypeOid + 8] ^= 1; },
     SIGN_EMBEDDED_INVALID},
    {"IndirectContentChanged", [](Bytes& f, const Layout& l) { f[l.dwIndirect + 5] ^= 1; },
     SIGN_EMBEDDED_INVALID},
    {"SignedImageDigestChanged", [](Bytes& f, const Layout& l) { f[l.dwImageDigest] ^= 1; },
     SIGN_EMBEDDED_INVALID},
    {"MessageDigestChanged", [](Bytes& f, const Layout& l) { f[l.dwMessageDigest + 3] ^= 1; },
     SIGN_EMBEDDED_INVALID},
    {"AuthenticatedAttributeChanged",
     [](Bytes& f, const Layout& l) {
       // The last byte of the SpcIndirectData identifier in the contentType
       // attribute.
       const uint8_t oid[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, 0x01, 0x04};
       // The search is kept to the attributes because the same identifier also stands earlier, as
       // the type of the signed content; changing that copy would test a different step.
       auto first = f.begin() + l.dwAuthAttrs, last = first + l.cbAuthAttrs;
       auto it = std::search(first, last, std::begin(oid), std::end(oid));
       // A failed ASSERT leaves only this lambda; the test body looks at HasFatalFailure
       // afterwards to stop as well.
       ASSERT_NE(it, last);
       it[9] ^= 1;
     },
     SIGN_EMBEDDED_INVALID},
    {"EncryptedDigestChanged", [](Bytes& f, const Layout& l) { f[l.dwEncryptedDigest + 10] ^= 1; },
     SIGN_EMBEDDED_INVALID},
    // The signer is then found as the end of the issuer run, but its own
    // certificate (whose serial number this is) no longer verifies.
    {"SignerSerialChanged",
     [](Bytes& f, const Layout& l) {
       // Certificates come before the signer info in SignedData, so the first match of these 8
       // serial bytes should be the one inside the signer's certificate.
       auto it = std::search(f.begin() + l.T, f.end(), f.begin() + l.dwSignerSerial,
                             f.begin() + l.dwSignerSerial + 8);
       // The signer info's own copy always matches, so the search cannot come up empty; a hit at
       // that offset would mean that no earlier copy exists.
       ASSERT_LT(static_cast<size_t>(it - f.begin()), l.dwSignerSerial);  // the certificate's copy
       it[7] ^= 1;
     },
     SIGN_EMBEDDED_INVALID},
};

class EmbeddedChange : public WithTestRoots,
                       public testing::WithParamInterface<std::tuple<const char*, ChangeRow>> {};

// Every step of the check answers for the one field it checks; the name is
// written only on success and the signed flag follows the result.
TEST_P(EmbeddedChange, OneChangedFieldGivesItsResult) {
  const char* szFile = std::get<0>(GetParam());
  const ChangeRow& row = std::get<1>(GetParam());
  Bytes file = ReadFileBytes(FixturePath("signing", szFile));
  Layout lay = Locate(file);
  ASSERT_NE(lay.T, 0u) << szFile;
  row.change(file, lay);
  // Without this, a row that could not make its edit would go on to check an unchanged file and
  // report a misleading result.
  if (HasFatalFailure()) return;
  Char16 szName[520];
  std::fill(std::begin(szName), std::end(szName), u'#');
  // Neither 0 nor 1, so a call that leaves the flag alone fails the check below.
  int bSigned = -1;
  int nResult = VerifyMappedImage(file.data(), static_cast<uint32_t>(file.size()), &bSigned, szName, 520);
  EXPECT_EQ(nResult, row.nResult);
  // No row here expects SIGN_SIGNER_NAME_UNAVAILABLE, the other result that sets the flag, so
  // SIGN_OK alone decides it.
  EXPECT_EQ(bSigned, nResult == SIGN_OK ? 1 : 0);
  if (nResult == SIGN_OK) {
    EXPECT_EQ(String16(szName), u"Torvane Chain Signer");
  } else {
    EXPECT_EQ(szName[0], u'#');
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, EmbeddedChange,
    testing::Combine(testing::Values("sha1-chain.exe", "sha1-chain64.exe", "md5-chain.exe"),
                     testing::ValuesIn(kChangeRows)),
    [](const auto& row) {
      std::string file = std::get<0>(row.param);
      file = file.substr(0, file.find('.'));
      // GoogleTest takes only letters, digits and underscores in these names, and they must be
      // unique: "sha1-chain64.exe" with the first row becomes "sha1chain64_Untouched".
      file.erase(std::remove(file.begin(), file.end(), '-'), file.end());
      return file + "_" + std::get<1>(row.param).szName;
    });

struct FileRow {
  const char* szName;
  const char* szDir;
  const char* szFile;
  int nResult;
  String16 signer;
};

// The signer is compared only for SIGN_OK rows and is left empty in the others. Folder passes an
// empty file name, so the path names the fixture directory itself.
const FileRow kFileRows[] = {
    {"Sha1Leaf", "signing", "sha1-leaf.exe", SIGN_OK, u"Torvane Test Signer"},
    {"Md5Leaf", "signing", "md5-leaf.exe", SIGN_OK, u"Torvane Test Signer"},
    {"Md5LeafPe32Plus", "signing", "md5-leaf64.exe", SIGN_OK, u"Torvane Test Signer"},
    {"Sha1ChainPe32Plus", "signing", "sha1-chain64.exe", SIGN_OK, u"Torvane Chain Signer"},
    {"ChainCarryingItsRoot", "signing", "sha1-full.exe", SIGN_OK, u"Torvane Chain Signer"},
    {"ExponentThree", "signing", "sha1-e3.exe", SIGN_OK, u"Torvane E3 Signer"},
    {"CertificateSignedWithMd5", "signing", "sha1-md5cert.exe", SIGN_OK, u"Torvane MD5 Cert"},
    {"NoKeyIdentifiers", "signing", "sha1-noki.exe", SIGN_OK, u"Torvane No KeyId"},
    {"Version1SignerBmpName", "signing", "sha1-v1.exe", SIGN_OK, u"托瓦测试签名"},
    {"PrintableName", "verify", "cn-printable.exe", SIGN_OK, u"Torvane Printable Signer"},
    {"Utf8Name", "verify", "cn-utf8.exe", SIGN_OK, u"托瓦签名者"},
    {"TeletexName", "verify", "cn-teletex.exe", SIGN_OK, u"Torvane Teletex Signer"},
    {"Ia5NameNotDelivered", "verify", "cn-ia5.exe", SIGN_SIGNER_NAME_UNAVAILABLE, u""},
    {"Unsigned", "signing", "pe32.exe", SIGN_NO_EMBEDDED_SIGNATURE, u""},
    {"Missing", "signing", "no-such-file.exe", SIGN_FILE_OPEN_FAILED, u""},
    {"Folder", "signing", "", SIGN_FILE_OPEN_FAILED, u""},
};

class EmbeddedFile : public WithTestRoots, public testing::WithParamInterface<FileRow> {};

TEST_P(EmbeddedFile, AnswersForTheFileOnDisk) {
  const FileRow& row = GetParam();
  String16 path = std::filesystem::path(FixturePath(row.szDir, row.szFile)).u16string();
  Char16 szName[520];
  std::fill(std::begin(szName), std::end(szName), u'#');
  int bSigned = -1;
  EXPECT_EQ(VerifyEmbeddedSignature(path.c_str(), &bSigned, szName, 520), row.nResult);
  // A signature that verifies but whose name cannot be delivered still counts as signed:
  // Ia5NameNotDelivered expects 1 here and an untouched buffer below.
  EXPECT_EQ(bSigned, row.nResult == SIGN_OK || row.nResult == SIGN_SIGNER_NAME_UNAVAILABLE ? 1 : 0);
  if (row.nResult == SIGN_OK) {
    EXPECT_EQ(String16(szName), row.signer);
  } else {
    EXPECT_EQ(szName[0], u'#');
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, EmbeddedFile, testing::ValuesIn(kFileRows),
                         [](const auto& row) { return std::string(row.param.szName); });

TEST_F(WithTestRoots, ShortAndEmptyFiles) {
  std::filesystem::path dir = std::filesystem::temp_directory_path();
  Bytes signedFile = ReadFileBytes(FixturePath("signing", "sha1-leaf.exe"));
  struct Row {
    const char* szName;
    size_t cb;
    int nResult;
  };
  // The empty file already fails at mapping; the 319-byte start of a signed image maps, but has no
  // certificate table that ends it.
  for (Row row : {Row{"tv_empty.exe", 0, SIGN_FILE_MAPPING_FAILED},
                  Row{"tv_319.exe", 319, SIGN_NO_EMBEDDED_SIGNATURE}}) {
    std::filesystem::path path = dir / row.szName;
    // The stream is a temporary, destroyed at the end of this statement, so the bytes are flushed
    // and the file closed before the check opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(signedFile.data()), static_cast<std::streamsize>(row.cb));
    int bSigned = -1;
    Char16 szName[8] = {};
    EXPECT_EQ(VerifyEmbeddedSignature(path.u16string().c_str(), &bSigned, szName, 8), row.nResult)
        << row.szName;
    EXPECT_EQ(bSigned, 0);
    std::filesystem::remove(path);
  }
}

// Without a root the signature is there but not trusted: 261, so the
// catalogs are not consulted. The empty store is read again next time.
TEST(EmbeddedWithoutRoots, ChainToNoRootIsInvalidNotMissing) {
  // Stands in for the system registry with no root in it, and lives through both checks so that
  // the root can be added between them.
  CTestRegistry registry;
  Bytes file = ReadFileBytes(FixturePath("signing", "sha1-chain.exe"));
  ASSERT_FALSE(file.empty());
  int bSigned = -1;
  Char16 szName[520] = {};
  EXPECT_EQ(VerifyMappedImage(file.data(), static_cast<uint32_t>(file.size()), &bSigned, szName, 520),
            SIGN_EMBEDDED_INVALID);
  EXPECT_EQ(bSigned, 0);
  Bytes cert = ReadFileBytes(FixturePath("signing", "root.der"));
  Bytes blob = MakeRootBlob(cert, false);
  registry.AddKey(ROOT_STORE_KEY, Thumbprint(cert), &blob);
  // The same bytes now verify, which can only happen if the first check's empty store was not
  // kept.
  EXPECT_EQ(VerifyMappedImage(file.data(), static_cast<uint32_t>(file.size()), &bSigned, szName, 520), SIGN_OK);
  EXPECT_EQ(bSigned, 1);
}

}  // namespace
