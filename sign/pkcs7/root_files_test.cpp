/*
 * Runs the root loader over small file layouts built in a temporary folder, then over certificate
 * bytes handed in directly. Each table row writes its files, the path it answers goes to
 * LoadRootFiles, and the result, the four counters and the listed thumbprints are compared with
 * the row. The root lists are process-wide, so they are emptied around the tests; otherwise roots
 * from one row would be counted in the next. The last test follows an added root through to
 * ChainToTrustedRoot.
 */
#include "sign/pkcs7/root_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "sign/pkcs7/root_store.h"
#include "sign/pkcs7/signed_data.h"
#include "sign/pkcs7/signer_chain.h"
#include "sign/pkcs7/der_builder_test.h"
#include "sign/pkcs7/test_registry.h"

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const Bytes& bytes) {
  // The stream is a temporary that closes at the end of this statement, so the bytes are written
  // out before the loader opens the path. Binary mode keeps DER bytes from being altered as line
  // ends.
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct RootFilesRow {
  const char* szName;
  // Fills the work folder and answers the path to load.
  std::function<fs::path(const fs::path& work)> make;
  RootFilesResult nResult;
  // The expected RootFilesSummary values, in that struct's order.
  uint32_t nFiles, nAdded, nUnreadable, nEllipticCurve;
  std::vector<const char*> roots;  // fixtures whose thumbprints must be listed
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of dumping
// the object's bytes.
void PrintTo(const RootFilesRow& row, std::ostream* os) { *os << row.szName; }

const RootFilesRow kRootFilesRows[] = {
    {"der_file",
     [](const fs::path& w) {
       WriteFile(w / "root.cer", ReadFixture("signing", "root.der"));
       return w / "root.cer";
     },
     ROOT_FILES_OK, 1, 1, 0, 0, {"root.der"}},
    {"pem_file",
     [](const fs::path& w) {
       WriteFile(w / "root.pem", ReadFixture("signing", "root.pem"));
       return w / "root.pem";
     },
     ROOT_FILES_OK, 1, 1, 0, 0, {"root.der"}},
    {"pem_bundle_with_comments_and_a_bad_block",
     [](const fs::path& w) {
       // Text outside the blocks is passed over. The last block is framed as a certificate but
       // does not read as one: it adds 1 to nUnreadable and does not keep the two good ones from
       // being added.
       WriteFile(w / "bundle.crt",
                 Cat({Text("# roots\n"), ReadFixture("signing", "root.pem"), Text("\nsecond:\n"),
                      ReadFixture("signing", "root-e3.pem"),
                      Text("-----BEGIN CERTIFICATE-----\nMAA=\n-----END CERTIFICATE-----\n")}));
       return w / "bundle.crt";
     },
     ROOT_FILES_OK, 1, 2, 1, 0, {"root.der", "root-e3.der"}},
    {"same_root_twice_listed_once",
     [](const fs::path& w) {
       const Bytes pem = ReadFixture("signing", "root.pem");
       // nAdded becomes 2 although one root is listed, because AddRootCertificate also answers
       // true for a thumbprint already present.
       WriteFile(w / "twice.pem", Cat({pem, pem}));
       return w / "twice.pem";
     },
     ROOT_FILES_OK, 1, 2, 0, 0, {"root.der"}},
    {"folder_of_files_not_subfolders",
     [](const fs::path& w) {
       fs::create_directories(w / "roots" / "sub");
       WriteFile(w / "roots" / "a.der", ReadFixture("signing", "root.der"));
       WriteFile(w / "roots" / "b.pem", ReadFixture("signing", "root-e3.pem"));
       WriteFile(w / "roots" / "README", Text("not a certificate\n"));
       // Must not be reached: the three files counted are a.der, b.pem and README, and README is
       // the unreadable one.
       WriteFile(w / "roots" / "sub" / "inter.der", ReadFixture("signing", "inter.der"));
       return w / "roots";
     },
     ROOT_FILES_OK, 3, 2, 1, 0, {"root.der", "root-e3.der"}},
    {"empty_folder",
     [](const fs::path& w) {
       // A folder that exists but holds nothing is NONE_FOUND, not NO_PATH.
       fs::create_directories(w / "none");
       return w / "none";
     },
     ROOT_FILES_NONE_FOUND, 0, 0, 0, 0, {}},
    {"missing_path", [](const fs::path& w) { return w / "missing.pem"; }, ROOT_FILES_NO_PATH, 0, 0,
     0, 0, {}},
    {"empty_file",
     [](const fs::path& w) {
       // An empty file still counts as read, and as unreadable too.
       WriteFile(w / "empty.pem", {});
       return w / "empty.pem";
     },
     ROOT_FILES_NONE_FOUND, 1, 0, 1, 0, {}},
    {"der_with_a_trailing_byte",
     [](const fs::path& w) {
       // The certificate itself is good, but a DER file must be spanned by it to the last byte.
       WriteFile(w / "root.der", Cat({ReadFixture("signing", "root.der"), Bytes{0x00}}));
       return w / "root.der";
     },
     ROOT_FILES_NONE_FOUND, 1, 0, 1, 0, {}},
    {"elliptic_curve_certificates_alone_are_no_usable_root",
     [](const fs::path& w) {
       // An elliptic-curve certificate reads, so it is not counted as unreadable; its own counter
       // is what turns the result into NONE_USABLE rather than NONE_FOUND.
       WriteFile(w / "ec.der", ReadFileBytes(FixturePath("modern", "leaf-ecdsa.der")));
       return w / "ec.der";
     },
     ROOT_FILES_NONE_USABLE, 1, 0, 0, 1, {}},
    {"elliptic_curve_certificate_beside_an_rsa_root",
     [](const fs::path& w) {
       WriteFile(w / "ec.der", ReadFileBytes(FixturePath("modern", "leaf-ecdsa.der")));
       WriteFile(w / "root.der", ReadFixture("signing", "root.der"));
       // Loads the work folder itself. One usable root is enough for OK, whatever lies beside it.
       return w;
     },
     ROOT_FILES_OK, 2, 1, 0, 1, {"root.der"}},
    {"der_that_is_no_certificate",
     [](const fs::path& w) {
       WriteFile(w / "seq.der", Bytes{0x30, 0x03, 0x02, 0x01, 0x01});
       return w / "seq.der";
     },
     ROOT_FILES_NONE_FOUND, 1, 0, 1, 0, {}},
};

class RootFiles : public testing::TestWithParam<RootFilesRow> {
 protected:
  // The name of a parameterized test contains a slash ("Loads/der_file"), so m_work is a nested
  // folder and needs create_directories. Removing it first clears what an interrupted run left
  // behind.
  void SetUp() override {
    m_work = fs::temp_directory_path() /
             ("tv-root-files-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(m_work);
    fs::create_directories(m_work);
    ReleaseRootStore();
  }
  void TearDown() override {
    ReleaseRootStore();
    // With an error code remove_all reports failure without throwing, so a cleanup problem does
    // not fail the test.
    std::error_code ec;
    fs::remove_all(m_work, ec);
  }
  fs::path m_work;
};

TEST_P(RootFiles, Loads) {
  const RootFilesRow& row = GetParam();
  const fs::path path = row.make(m_work);
  RootFilesSummary summary;
  EXPECT_EQ(LoadRootFiles(path.u16string().c_str(), &summary), row.nResult);
  EXPECT_EQ(summary.nFiles, row.nFiles);
  EXPECT_EQ(summary.nAdded, row.nAdded);
  EXPECT_EQ(summary.nUnreadable, row.nUnreadable);
  EXPECT_EQ(summary.nEllipticCurve, row.nEllipticCurve);
  // Sizes are checked on both lists, so an extra root, or one known by thumbprint alone, fails
  // here.
  ASSERT_EQ(RootThumbprints().size(), row.roots.size());
  ASSERT_EQ(RootCertificates().size(), row.roots.size());
  for (const char* pszRoot : row.roots) {
    // The thumbprint comes from the DER fixture even when the row wrote PEM, which proves the
    // decoded block is the same certificate byte for byte.
    const std::string thumb = Thumbprint(ReadFixture("signing", pszRoot));
    EXPECT_EQ(std::count(RootThumbprints().begin(), RootThumbprints().end(), thumb), 1) << pszRoot;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, RootFiles, testing::ValuesIn(kRootFilesRows),
                         [](const auto& row) { return std::string(row.param.szName); });

// A root from a file serves the chain walk as a registry root does: a
// signature carrying leaf and intermediate chains to it, and not to
// another root.
TEST(RootFilesChain, FileRootTrustsTheChain) {
  const Bytes signature = ReadFixture("signing", "sha1-chain.p7");
  SignedDataView view;
  ASSERT_TRUE(ParseSignedData(signature.data(), signature.data() + signature.size(), &view));
  const CertificateRecord* pSigner = SelectSignerCertificate(view);
  ASSERT_NE(pSigner, nullptr);

  // The unrelated root goes first and the lists are emptied before each pass, so the chain's
  // success with root.der rests on that root alone.
  for (const char* pszRoot : {"root-e3.der", "root.der"}) {
    ReleaseRootStore();
    const Bytes root = ReadFixture("signing", pszRoot);
    RootFilesSummary summary;
    AddRootsFromBytes(root.data(), root.size(), &summary);
    ASSERT_EQ(summary.nAdded, 1u);
    EXPECT_EQ(ChainToTrustedRoot(view, pSigner), std::string(pszRoot) == "root.der") << pszRoot;
  }
  // A plain TEST has no TearDown, so it empties the lists itself.
  ReleaseRootStore();
}

}  // namespace
