// Loads Sign.dll, calls both exports on each given file, unloads it, and
// then checks that the library left nothing behind in this process: a C++
// exception is thrown and caught, and an access violation is taken and
// handled by this program's own vectored handler, registered last so that
// any handler the library left registered would be called before it. The
// cycle runs the given number of rounds.
//
// sign_unload_check <Sign.dll> <rounds> (<path> <Com result> <Own result>)...
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/win32_api.h"
#include "sign/api/sign.h"

namespace {

int g_nFailures = 0;

void Fail(const std::string& strWhat) {
  std::printf("FAIL: %s\n", strWhat.c_str());
  std::fflush(stdout);
  ++g_nFailures;
}

struct Case {
  const char* pszPath;
  int nCom;
  int nOwn;
};

PFN_CHECK_FILE_SIGN Resolve(HMODULE h, const char* pszName) {
  return reinterpret_cast<PFN_CHECK_FILE_SIGN>(reinterpret_cast<void*>(GetProcAddress(h, pszName)));
}

// The page the access violation is taken on; the handler makes it readable
// and lets the read run again.
uint8_t* g_pbTrap = nullptr;
int g_nViolationsHandled = 0;

LONG CALLBACK OnViolation(EXCEPTION_POINTERS* pInfo) {
  const EXCEPTION_RECORD* pRecord = pInfo->ExceptionRecord;
  if (pRecord->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || pRecord->NumberParameters < 2 ||
      reinterpret_cast<uint8_t*>(pRecord->ExceptionInformation[1]) != g_pbTrap) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  DWORD dwOld = 0;
  if (!VirtualProtect(g_pbTrap, 4096, PAGE_READONLY, &dwOld)) return EXCEPTION_CONTINUE_SEARCH;
  ++g_nViolationsHandled;
  return EXCEPTION_CONTINUE_EXECUTION;
}

void CallExports(HMODULE h, const std::vector<Case>& cases, bool bPrint) {
  PFN_CHECK_FILE_SIGN pfnCom = Resolve(h, "CheckFileSign_Com");
  PFN_CHECK_FILE_SIGN pfnOwn = Resolve(h, "CheckFileSign_Own");
  if (pfnCom == nullptr || pfnOwn == nullptr) {
    Fail("exports not found");
    return;
  }
  for (const Case& c : cases) {
    char szSigner[SIGN_SIGNER_BYTES];
    uint32_t dwStatus = 0;
    int nCom = pfnCom(c.pszPath, szSigner, &dwStatus);
    int nOwn = pfnOwn(c.pszPath, szSigner, &dwStatus);
    if (bPrint) std::printf("%-60s Com %d Own %d\n", c.pszPath, nCom, nOwn);
    if (nCom != c.nCom) Fail(std::string(c.pszPath) + ": Com result " + std::to_string(nCom));
    if (nOwn != c.nOwn) Fail(std::string(c.pszPath) + ": Own result " + std::to_string(nOwn));
  }
}

bool ThrowAndCatch(int nRound) {
  try {
    throw std::runtime_error("round " + std::to_string(nRound));
  } catch (const std::runtime_error& e) {
    return std::strcmp(e.what(), ("round " + std::to_string(nRound)).c_str()) == 0;
  }
}

bool TakeViolation() {
  DWORD dwOld = 0;
  if (!VirtualProtect(g_pbTrap, 4096, PAGE_NOACCESS, &dwOld)) return false;
  // A fresh committed page reads as zero once the handler has opened it.
  PVOID hHandler = AddVectoredExceptionHandler(0, OnViolation);
  if (hHandler == nullptr) return false;
  int nBefore = g_nViolationsHandled;
  uint8_t b = *static_cast<volatile uint8_t*>(g_pbTrap);
  RemoveVectoredExceptionHandler(hHandler);
  return b == 0 && g_nViolationsHandled == nBefore + 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || (argc - 3) % 3 != 0) {
    std::printf("usage: %s <Sign.dll> <rounds> (<path> <Com> <Own>)...\n", argv[0]);
    return 2;
  }
  const char* pszDll = argv[1];
  const char* pszBase = std::strrchr(pszDll, '\\');
  pszBase = pszBase != nullptr ? pszBase + 1 : pszDll;
  int nRounds = std::atoi(argv[2]);
  std::vector<Case> cases;
  for (int i = 3; i + 2 < argc; i += 3) {
    cases.push_back({argv[i], std::atoi(argv[i + 1]), std::atoi(argv[i + 2])});
  }
  g_pbTrap = static_cast<uint8_t*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT, PAGE_READWRITE));
  if (g_pbTrap == nullptr) {
    std::printf("FAIL: VirtualAlloc\n");
    return 1;
  }

  int nCaught = 0;
  int nHandled = 0;
  for (int nRound = 1; nRound <= nRounds; ++nRound) {
    HMODULE h = LoadLibraryA(pszDll);
    if (h == nullptr) {
      Fail("LoadLibrary");
      break;
    }
    CallExports(h, cases, nRound == 1);
    if (!FreeLibrary(h)) Fail("FreeLibrary");
    // Unloaded for real: otherwise the checks below would prove nothing.
    if (GetModuleHandleA(pszBase) != nullptr) Fail("the library is still loaded after FreeLibrary");
    if (nRound == 1) std::printf("round 1: unloaded; throwing\n");
    std::fflush(stdout);
    if (ThrowAndCatch(nRound)) ++nCaught;
    else Fail("round " + std::to_string(nRound) + ": wrong exception caught");
    if (TakeViolation()) ++nHandled;
    else Fail("round " + std::to_string(nRound) + ": access violation not handled");
  }
  VirtualFree(g_pbTrap, 0, MEM_RELEASE);
  std::printf("%d rounds: %d C++ exceptions caught, %d access violations handled\n", nRounds,
              nCaught, nHandled);
  if (nCaught != nRounds || nHandled != nRounds) Fail("not every round survived");
  std::printf("%s (%d failures)\n", g_nFailures == 0 ? "PASS" : "FAIL", g_nFailures);
  return g_nFailures == 0 ? 0 : 1;
}
