// Digest throughput on one 64 MiB buffer, ours next to the system's
// md5sum/sha1sum/sha256sum/sha384sum/sha512sum (portable C, the peer we aim
// to match: at least 0.9 of its throughput; for SHA-256 also with our
// portable rounds alone, as on a processor without SHA instructions) and openssl with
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
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "sign/bignum/big_integer.h"
#include "sign/digest/md5.h"
#include "sign/digest/sha1.h"
#include "sign/digest/sha256.h"
#include "sign/digest/sha256_rounds.h"
#include "sign/digest/sha512.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One contender: our code in process, or a command run through the shell.
struct Contender {
  std::string strName;
  std::function<bool()> run;
  double sBest = 1e30;
  bool bOk = true;
};

// Runs the contenders in turn, five rounds, keeping each one's best time:
// taking turns spreads the load of a shared machine over all of them.
void RaceAndReport(const char* pszName, size_t cb, std::vector<Contender>& contenders) {
  for (int nRound = 0; nRound < 5; ++nRound) {
    for (Contender& c : contenders) {
      if (!c.bOk) continue;
      const auto start = Clock::now();
      c.bOk = c.run();
      const double s = Seconds(start);
      if (s < c.sBest) c.sBest = s;
    }
  }
  // Contenders named "ours..." come first; each peer's line gives the ratio
  // of every one of ours to it.
  size_t nOurs = 0;
  while (nOurs < contenders.size() && contenders[nOurs].strName.rfind("ours", 0) == 0) ++nOurs;
  std::printf("%-6s\n", pszName);
  for (size_t i = 0; i < contenders.size(); ++i) {
    const Contender& c = contenders[i];
    if (!c.bOk) {
      std::printf("       %-36s n/a\n", c.strName.c_str());
      continue;
    }
    std::printf("       %-36s %8.1f MB/s", c.strName.c_str(), cb / c.sBest / 1e6);
    if (i >= nOurs) {
      std::printf("   ratio ours/peer");
      for (size_t j = 0; j < nOurs; ++j) std::printf(" %.2f", c.sBest / contenders[j].sBest);
    }
    std::printf("\n");
  }
}

Contender Command(const std::string& strName, const std::string& strCommand) {
  return {strName, [strCommand] { return std::system(strCommand.c_str()) == 0; }};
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
  std::vector<Contender> md5Race = {
      {"ours", [&] {
         Md5Context::DigestBuffer(buffer.data(), uint32_t(cb), md5, 1);
         return true;
       }},
      Command("md5sum", "md5sum" + strFile),
      Command("openssl dgst -md5", "openssl dgst -md5" + strFile),
  };
  RaceAndReport("MD5", cb, md5Race);

  uint8_t sha1[20];
  std::vector<Contender> sha1Race = {
      {"ours", [&] {
         Sha1Digest digest;
         Sha1Context context{};
         digest.Reset(&context);
         digest.Input(&context, buffer.data(), uint32_t(cb));
         return digest.Result(&context, sha1) == SHA1_OK;
       }},
      Command("sha1sum", "sha1sum" + strFile),
      Command("openssl dgst -sha1 (SHA-NI off)", strNoSha + "openssl dgst -sha1" + strFile),
      Command("openssl dgst -sha1 (SHA-NI)", "openssl dgst -sha1" + strFile),
  };
  RaceAndReport("SHA-1", cb, sha1Race);

  uint8_t sha256[SHA256_DIGEST_SIZE];
  std::vector<Contender> sha256Race = {
      {"ours", [&] {
         Sha256Context::DigestBuffer(buffer.data(), cb, sha256);
         return true;
       }},
      // The portable rounds alone (what runs without SHA instructions), over
      // the whole blocks of the buffer: the padding block is left out.
      {"ours, portable rounds", [&] {
         uint32_t state[8] = {};
         Sha256TransformPortable(state, buffer.data(), cb / SHA256_BLOCK_SIZE);
         return state[0] != 1;
       }},
      Command("sha256sum", "sha256sum" + strFile),
      Command("openssl dgst -sha256 (SHA-NI off)", strNoSha + "openssl dgst -sha256" + strFile),
      Command("openssl dgst -sha256 (SHA-NI)", "openssl dgst -sha256" + strFile),
  };
  RaceAndReport("SHA256", cb, sha256Race);

  // SHA-384 and SHA-512 share one compression; openssl has no SHA
  // instructions for them, so one openssl run each is enough.
  uint8_t sha384[SHA384_DIGEST_SIZE];
  std::vector<Contender> sha384Race = {
      {"ours", [&] {
         Sha512Context::DigestBuffer384(buffer.data(), cb, sha384);
         return true;
       }},
      Command("sha384sum", "sha384sum" + strFile),
      Command("openssl dgst -sha384", "openssl dgst -sha384" + strFile),
  };
  RaceAndReport("SHA384", cb, sha384Race);

  uint8_t sha512[SHA512_DIGEST_SIZE];
  std::vector<Contender> sha512Race = {
      {"ours", [&] {
         Sha512Context::DigestBuffer512(buffer.data(), cb, sha512);
         return true;
       }},
      Command("sha512sum", "sha512sum" + strFile),
      Command("openssl dgst -sha512", "openssl dgst -sha512" + strFile),
  };
  RaceAndReport("SHA512", cb, sha512Race);
  std::filesystem::remove(path);
  std::printf("(best of five rounds taken in turns; ratios above 1: ours faster, one ratio per"
              " \"ours\" line in its order; peers are whole processes reading the file from"
              " the page cache)\n");
  std::printf("md5 %02x%02x.. sha1 %02x%02x.. sha256 %02x%02x.. sha384 %02x%02x.."
              " sha512 %02x%02x..\n",
              md5[0], md5[1], sha1[0], sha1[1], sha256[0], sha256[1], sha384[0], sha384[1],
              sha512[0], sha512[1]);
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
