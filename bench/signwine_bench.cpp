// Time of both Sign.dll exports on the same signed files, as a caller sees
// them (x64 build, run under Wine by bench/signwine_bench.sh):
//   signwine_bench Sign.dll FILE...
// Each export is called several times a round, best of five rounds; the two
// take turns so neither has the file cache to itself. Prints one line a
// file: name, MB, milliseconds per call of CheckFileSign_Com and of
// CheckFileSign_Own, and their ratio. Every call must answer 1.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/win32_api.h"
#include "sign/api/sign.h"

namespace {

template <class Fn>
double BestMsPerCall(int nCalls, Fn&& fn) {
  double best = 1e300;
  for (int nRound = 0; nRound < 5; ++nRound) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < nCalls; ++i) fn();
    std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count() / nCalls);
  }
  return best;
}

double FileMegabytes(const char* pszPath) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(pszPath, GetFileExInfoStandard, &data)) return -1;
  const double cb = static_cast<double>(data.nFileSizeHigh) * 4294967296.0 + data.nFileSizeLow;
  return cb / (1024 * 1024);
}

const char* BaseName(const char* pszPath) {
  const char* psz = pszPath;
  for (const char* p = pszPath; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/') psz = p + 1;
  }
  return psz;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: signwine_bench Sign.dll FILE...\n");
    return 2;
  }
  HMODULE h = LoadLibraryA(argv[1]);
  if (h == nullptr) {
    std::fprintf(stderr, "signwine_bench: cannot load %s\n", argv[1]);
    return 1;
  }
  auto pfnCom = reinterpret_cast<PFN_CHECK_FILE_SIGN>(
      reinterpret_cast<void*>(GetProcAddress(h, "CheckFileSign_Com")));
  auto pfnOwn = reinterpret_cast<PFN_CHECK_FILE_SIGN>(
      reinterpret_cast<void*>(GetProcAddress(h, "CheckFileSign_Own")));
  if (pfnCom == nullptr || pfnOwn == nullptr) {
    std::fprintf(stderr, "signwine_bench: exports not found\n");
    return 1;
  }
  std::printf("%-20s %8s %12s %12s %10s\n", "file", "MB", "Com ms", "Own ms", "Own/Com");
  int nFailed = 0;
  for (int i = 2; i < argc; ++i) {
    const char* pszPath = argv[i];
    const double mb = FileMegabytes(pszPath);
    const int nCalls = mb < 5 ? 10 : mb < 20 ? 3 : 1;
    char szSigner[SIGN_SIGNER_BYTES];
    int nCom = 1, nOwn = 1;
    // The first call binds the trust provider; keep it out of the figures.
    pfnCom(pszPath, szSigner, nullptr);
    double com = 0, own = 0;
    for (int nTurn = 0; nTurn < 2; ++nTurn) {
      double c = BestMsPerCall(nCalls, [&] { nCom &= pfnCom(pszPath, szSigner, nullptr); });
      double o = BestMsPerCall(nCalls, [&] { nOwn &= pfnOwn(pszPath, szSigner, nullptr); });
      com = nTurn == 0 ? c : std::min(com, c);
      own = nTurn == 0 ? o : std::min(own, o);
    }
    const bool bFailed = nCom != 1 || nOwn != 1;
    if (bFailed) ++nFailed;
    std::printf("%-20s %8.1f %12.2f %12.2f %10.2f%s\n", BaseName(pszPath), mb, com, own, own / com,
                bFailed ? "  (an export answered 0)" : "");
  }
  FreeLibrary(h);
  return nFailed == 0 ? 0 : 1;
}
