// Writes a catalog file that lists the given files, for end-to-end tests
// under Wine:
//
//   make_catalog OUT.cat FILE...
//
// Each file is listed twice: by the digest the library's own catalog search
// computes (the PE image digest, zero-padded to a multiple of 8 bytes when
// the image has no certificate table; the plain SHA-1 for other files), and
// by the plain SHA-1 of the whole file, which is what Wine 8's catalog
// administrator looks up. The own search reads the catalog from
// system32\CatRoot\{F750E6C3-38EE-11D1-85E5-00C04FC295EE}; Wine's reads
// system32\catroot\{127D0A1D-4EF2-11D1-8608-00C04FC295EE}, and also checks
// the catalog's signature, which this tool does not make (the certificates
// and signer info are stand-ins). Never place an empty or cut-short .cat
// file where Wine's catalog search looks: it can crash on one.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "sign/verify/catalog_builder.h"
#include "sign/verify/catalog_search.h"

namespace {

bool ReadFileBytes(const char* pszPath, Bytes* pData) {
  std::ifstream in(pszPath, std::ios::binary);
  if (!in) return false;
  pData->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

void PrintDigest(const char* pszWhat, const char* pszPath, const uint8_t* pb) {
  std::printf("%-6s ", pszWhat);
  for (int i = 0; i < 20; ++i) std::printf("%02X", pb[i]);
  std::printf("  %s\n", pszPath);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_catalog OUT.cat FILE...\n");
    return 2;
  }
  CatalogLayout layout;
  for (int i = 2; i < argc; ++i) {
    Bytes data;
    if (!ReadFileBytes(argv[i], &data) || data.empty() || data.size() > UINT32_MAX) {
      std::fprintf(stderr, "make_catalog: cannot use %s\n", argv[i]);
      return 1;
    }
    uint8_t pbOwn[20];
    if (ComputeCatalogDigest(data.data(), uint32_t(data.size()), pbOwn)) {
      layout.members.push_back({Bytes(pbOwn, pbOwn + 20)});
      PrintDigest("own", argv[i], pbOwn);
    } else {
      std::printf("own    (listed nowhere: certificate table not at the end)  %s\n", argv[i]);
    }
    const Bytes plain = Sha1Of(data);
    layout.members.push_back({plain});
    PrintDigest("plain", argv[i], plain.data());
  }
  const Bytes catalog = BuildCatalog(layout);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(catalog.data()), std::streamsize(catalog.size()));
  return out ? 0 : 1;
}
