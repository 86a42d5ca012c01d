// Digest throughput on one 64 MiB buffer, ours next to the system's
// md5sum/sha1sum (portable C, the peer we aim to match) and openssl with
// its SHA instructions masked off (hand-tuned assembly, for reference);
// then the time of one BigPowMod with e = 65537 for 1024 to 4096-bit
// moduli.
//
// Usage: digest_bench [MiB]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "sign/bignum/big_integer.h"
#include "sign/digest/md5.h"
#include "sign/digest/sha1.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

template <typename F>
double BestOf(int nRuns, F f) {
  double best = 1e30;
  for (int i = 0; i < nRuns; ++i) {
    const auto start = Clock::now();
    f();
    const double s = Seconds(start);
    if (s < best) best = s;
  }
  return best;
}

// Seconds for the best of three runs of the command, or a negative number
// when it fails (the tool is missing).
double TimeCommand(const std::string& strCommand) {
  bool bOk = true;
  const double s = BestOf(3, [&] { bOk = bOk && std::system(strCommand.c_str()) == 0; });
  return bOk ? s : -1;
}

void Report(const char* pszName, double sOurs, size_t cb,
            const std::vector<std::pair<std::string, double>>& peers) {
  const double mbps = cb / sOurs / 1e6;
  std::printf("%-6s ours %8.1f MB/s\n", pszName, mbps);
  for (const auto& [strPeer, s] : peers) {
    if (s < 0) {
      std::printf("       %-28s n/a\n", strPeer.c_str());
      continue;
    }
    std::printf("       %-28s %8.1f MB/s   ratio ours/peer %.2f\n", strPeer.c_str(),
                cb / s / 1e6, s / sOurs);
  }
}

void BenchDigests(size_t cb) {
  std::vector<uint8_t> buffer(cb);
  std::mt19937 rng(1);
  for (auto& b : buffer) b = uint8_t(rng());

  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "digest_bench.bin";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(buffer.data()), std::streamsize(cb));
  const std::string strFile = " '" + path.string() + "' >/dev/null 2>&1";
  const std::string strNoSha = "OPENSSL_ia32cap=:~0x20000000 ";

  uint8_t md5[16];
  const double sMd5 = BestOf(3, [&] {
    Md5Context::DigestBuffer(buffer.data(), uint32_t(cb), md5, 1);
  });
  Report("MD5", sMd5, cb,
         {{"md5sum", TimeCommand("md5sum" + strFile)},
          {"openssl dgst -md5", TimeCommand("openssl dgst -md5" + strFile)}});

  uint8_t sha1[20];
  const double sSha1 = BestOf(3, [&] {
    Sha1Digest digest;
    Sha1Context context{};
    digest.Reset(&context);
    digest.Input(&context, buffer.data(), uint32_t(cb));
    digest.Result(&context, sha1);
  });
  Report("SHA-1", sSha1, cb,
         {{"sha1sum", TimeCommand("sha1sum" + strFile)},
          {"openssl dgst -sha1 (no SHA-NI)", TimeCommand(strNoSha + "openssl dgst -sha1" + strFile)},
          {"openssl dgst -sha1", TimeCommand("openssl dgst -sha1" + strFile)}});
  std::filesystem::remove(path);
  std::printf("(ratios above 1: ours faster; peers time whole processes reading the file"
              " from the page cache)\n");
  std::printf("md5 %02x%02x.. sha1 %02x%02x..\n", md5[0], md5[1], sha1[0], sha1[1]);
}

BigInteger RandomNumber(std::mt19937& rng, uint32_t nBits, bool bTopBit) {
  std::vector<uint8_t> bytes(nBits / 8);
  for (auto& b : bytes) b = uint8_t(rng());
  if (bTopBit) bytes[0] |= 0x80;
  bytes.back() |= 1;
  return BigFromBytes(bytes.data(), uint32_t(bytes.size()));
}

void BenchPowMod() {
  std::mt19937 rng(2);
  const BigInteger e(65537);
  for (uint32_t nBits : {1024u, 2048u, 4096u}) {
    const BigInteger n = RandomNumber(rng, nBits, true);
    BigInteger s = RandomNumber(rng, nBits, false);
    s.pMagnitude->SetWord(nBits / 32 - 1, s.BigGetWord(nBits / 32 - 1) >> 1);  // s < n
    int nRuns = 0;
    double sBest = 1e30;
    const auto start = Clock::now();
    while (nRuns < 5 || Seconds(start) < 1.0) {
      const auto one = Clock::now();
      const BigInteger r = BigPowMod(s, e, n);
      const double sOne = Seconds(one);
      if (!r.IsValid()) {
        std::printf("BigPowMod failed\n");
        return;
      }
      if (sOne < sBest) sBest = sOne;
      ++nRuns;
    }
    std::printf("BigPowMod e=65537 %4u-bit modulus: %.3f ms (best), %.3f ms (mean of %d)\n",
                nBits, sBest * 1e3, Seconds(start) * 1e3 / nRuns, nRuns);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const size_t nMiB = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
  std::printf("buffer: %zu MiB\n", nMiB);
  BenchDigests(nMiB << 20);
  BenchPowMod();
  return 0;
}
