// tv-make-pe: PE images for the scripts that need them, from the same
// builders the C++ tests use.
//
//   tv-make-pe pe32 OUT            a runnable PE32 (i386) console program,
//                                  1024 bytes: `xor eax, eax; ret`
//   tv-make-pe pe64 OUT            the same as PE32+ (x86-64)
//   tv-make-pe worm OUT I [SIZE]   a harmless image carrying the worm's code
//                                  signature I (0..10) at its file offset,
//                                  at least SIZE bytes
//   tv-make-pe clean OUT [SIZE]    the same image without a signature
//   tv-make-pe signatures          the code signatures, one per line:
//                                  file offset (decimal), 64 bytes in hex
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "program/detect/code_signatures.h"
#include "samples/pe_builder.h"
#include "samples/sample_image.h"

namespace {

constexpr uint32_t PROGRAM_LFANEW = 0x80;

int Usage() {
  std::fputs(
      "usage: tv-make-pe pe32|pe64 OUT | worm OUT I [SIZE] | clean OUT [SIZE] | signatures\n",
      stderr);
  return 2;
}

bool ParseNumber(const char* psz, unsigned long nMax, unsigned long* pn) {
  char* pszEnd = nullptr;
  unsigned long n = std::strtoul(psz, &pszEnd, 0);
  if (*psz == '\0' || *pszEnd != '\0' || n > nMax) return false;
  *pn = n;
  return true;
}

int Write(const char* pszPath, const std::vector<uint8_t>& bytes) {
  std::ofstream out(pszPath, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "tv-make-pe: cannot write %s\n", pszPath);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string strKind = argv[1];
  if ((strKind == "pe32" || strKind == "pe64") && argc == 3) {
    static const std::vector<uint8_t> code = {0x31, 0xC0, 0xC3};  // xor eax, eax; ret
    return Write(argv[2], BuildProgramImage(strKind == "pe64", PROGRAM_LFANEW, code, 0));
  }
  if (strKind == "worm" && (argc == 4 || argc == 5)) {
    unsigned long nIndex = 0;
    unsigned long cbMin = 0;
    if (!ParseNumber(argv[3], CODE_SIGNATURE_COUNT - 1, &nIndex)) return Usage();
    if (argc == 5 && !ParseNumber(argv[4], 64ul << 20, &cbMin)) return Usage();
    return Write(argv[2], BuildSampleImage(static_cast<int>(nIndex), static_cast<uint32_t>(cbMin)));
  }
  if (strKind == "clean" && (argc == 3 || argc == 4)) {
    unsigned long cbMin = 0;
    if (argc == 4 && !ParseNumber(argv[3], 64ul << 20, &cbMin)) return Usage();
    return Write(argv[2], BuildSampleImage(-1, static_cast<uint32_t>(cbMin)));
  }
  if (strKind == "signatures" && argc == 2) {
    for (const CodeSignature& signature : CODE_SIGNATURES) {
      std::printf("%u ", static_cast<unsigned>(signature.dwOffset));
      for (uint8_t b : signature.rgbPattern) std::printf("%02X", b);
      std::printf("\n");
    }
    return 0;
  }
  return Usage();
}
