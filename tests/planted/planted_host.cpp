// A program that imports only the C runtime and the kernel, as any program
// that loads Sign.dll may be:
//   planted_host Sign.dll FILE    loads the library, calls both exports on
//                                 FILE, prints "Com R name" and "Own R name"
//   planted_host --plain NAME     loads NAME by bare name with the default
//                                 search (what the library must not do)
#include <cstdio>
#include <cstring>

#include "platform/win32_api.h"
#include "sign/api/sign.h"

namespace {

int CallExport(HMODULE h, const char* pszExport, const char* pszFile) {
  auto pfn = reinterpret_cast<PFN_CHECK_FILE_SIGN>(
      reinterpret_cast<void*>(::GetProcAddress(h, pszExport)));
  if (pfn == nullptr) {
    std::printf("%s missing\n", pszExport);
    return 0;
  }
  char szName[SIGN_SIGNER_BYTES] = {};
  uint32_t dwStatus = 0;
  const int nResult = pfn(pszFile, szName, &dwStatus);
  szName[SIGN_SIGNER_BYTES - 1] = '\0';
  std::printf("%s %d %s\n", pszExport, nResult, szName);
  return nResult;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: planted_host Sign.dll FILE | --plain NAME\n");
    return 2;
  }
  if (std::strcmp(argv[1], "--plain") == 0) {
    HMODULE h = ::LoadLibraryA(argv[2]);
    std::printf("%s %s\n", argv[2], h != nullptr ? "loaded" : "not loaded");
    return h != nullptr ? 0 : 1;
  }
  HMODULE h = ::LoadLibraryA(argv[1]);
  if (h == nullptr) {
    std::printf("cannot load %s\n", argv[1]);
    return 1;
  }
  const int nCom = CallExport(h, "CheckFileSign_Com", argv[2]);
  const int nOwn = CallExport(h, "CheckFileSign_Own", argv[2]);
  ::FreeLibrary(h);
  return nCom == 1 && nOwn == 1 ? 0 : 1;
}
