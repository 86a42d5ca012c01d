// Time of the embedded-signature check against `osslsigncode verify` on the
// same signed images:
//   verify_bench ROOT.der ROOT.pem IMAGE.exe...
// The root is put in a registry folder of the bench's own. Both take turns,
// best of five rounds each; every round verifies the file several times.
// Prints milliseconds per file and the ratio own / osslsigncode.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/machine_registry.h"
#include "sign/result_codes.h"
#include "sign/pkcs7/root_store.h"
#include "sign/digest/digest_stream.h"
#include "sign/pkcs7/rsa_signature.h"
#include "sign/verify/own_route.h"

namespace fs = std::filesystem;

namespace {

// The stream iterators copy raw bytes, whitespace included. A file that cannot be opened gives an
// empty vector.
std::vector<uint8_t> ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Appends v lowest byte first, whatever the host's byte order: 32 goes out as 20 00 00 00.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A registry folder holding the one root, keyed by its thumbprint.
fs::path MakeRegistry(const std::vector<uint8_t>& cert) {
  uint8_t digest[20];
  ComputeDigest(DIGEST_SHA1, cert.data(), static_cast<uint32_t>(cert.size()), digest);
  // Twenty bytes make 40 hex digits plus the final zero. Each snprintf writes two digits and a
  // zero, which the next one overwrites; the last zero lands in szThumb[40].
  char szThumb[41];
  for (int i = 0; i < 20; ++i) std::snprintf(szThumb + 2 * i, 3, "%02X", digest[i]);
  // The process id keeps benches running at the same time out of each other's folders.
  fs::path root = fs::temp_directory_path() / ("tv_verify_bench_" + std::to_string(::getpid()));
  fs::path key = root / "Software/Microsoft/SystemCertificates/ROOT/Certificates" / szThumb;
  fs::create_directories(key);
  std::vector<uint8_t> blob;
  // Three 32-bit fields come before the certificate, the third being its length, so a certificate
  // of 1000 bytes makes a blob of 1012.
  Put32(blob, 32);
  Put32(blob, 1);
  Put32(blob, static_cast<uint32_t>(cert.size()));
  blob.insert(blob.end(), cert.begin(), cert.end());
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the path is handed back.
  std::ofstream(key / "Blob", std::ios::binary)
      .write(reinterpret_cast<const char*>(blob.data()), static_cast<std::streamsize>(blob.size()));
  return root;
}

// Averages fn over nRuns calls in each of five rounds and returns the lowest average, so a round
// slowed by other load does not count.
template <class Fn>
double BestMsPerRun(int nRuns, Fn&& fn) {
  double best = 1e300;
  for (int round = 0; round < 5; ++round) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < nRuns; ++i) fn();
    std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count() / nRuns);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: verify_bench ROOT.der ROOT.pem IMAGE.exe...\n");
    return 2;
  }
  fs::path registry = MakeRegistry(ReadAll(argv[1]));
  SetMachineRegistryFolder(registry.c_str());
  std::printf("%-28s %10s %12s %10s %8s\n", "file", "MB", "own ms", "ossl ms", "ratio");
  int nFailed = 0;
  for (int i = 3; i < argc; ++i) {
    String16 path = fs::path(argv[i]).u16string();
    double mb = static_cast<double>(fs::file_size(argv[i])) / (1024 * 1024);
    // Larger files run fewer times: 4 MB gives 10 runs a round, 12 MB gives 3 and 50 MB gives 1,
    // that is 50, 15 and 5 runs over the five rounds.
    int nRuns = mb < 5 ? 10 : mb < 20 ? 3 : 1;
    Char16 szName[SIGN_NAME_CAPACITY];
    int nResult = SIGN_OK;
    double own = BestMsPerRun(nRuns, [&] {
      int bSigned = 0;
      nResult = VerifyEmbeddedSignature(path.c_str(), &bSigned, szName, SIGN_NAME_CAPACITY);
    });
    // Output is discarded so that it cannot mix with the table. The time measured for this command
    // includes starting a shell and a process for each run, while the own check runs inside this
    // process.
    std::string cmd = std::string("osslsigncode verify -CAfile '") + argv[2] + "' -in '" + argv[i] +
                      "' >/dev/null 2>&1";
    int nOssl = 0;
    double ossl = BestMsPerRun(nRuns, [&] { nOssl = std::system(cmd.c_str()); });
    // Both results are overwritten by each run, so the last run of either side decides. A failed
    // file still gets its row, with a note, and makes the exit code 1.
    if (nResult != SIGN_OK || nOssl != 0) ++nFailed;
    std::printf("%-28s %10.1f %12.2f %10.2f %8.2f%s\n", fs::path(argv[i]).filename().c_str(), mb, own,
                ossl, own / ossl, nResult != SIGN_OK || nOssl != 0 ? "  (a verification failed)" : "");
  }
  // The setting that names the folder is taken back before the folder is deleted.
  SetMachineRegistryFolder(nullptr);
  ReleaseRootStore();
  fs::remove_all(registry);
  return nFailed == 0 ? 0 : 1;
}
