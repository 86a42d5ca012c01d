// Checks how Sign.dll binds the trust provider, against the stand-in
// "wintrust.dll" placed beside this program (loaded instead of the system's
// by a Wine DLL override):
//   incomplete  one entry point missing: both exports answer 0 with status
//               2, on every call, and no context is asked for;
//   retry       the first context request fails (status 2), the next call
//               binds, later calls do not bind again, each accepted verify
//               call is closed, and unloading releases the context once;
//   race        eight threads make the first call at once while the context
//               request is slow: exactly one context is acquired;
//   catalog     the system trust route's records, flags, member tag and
//               clean-up: embedded check rejected, catalog found and
//               accepted, the signer's common name delivered from the
//               certificate given; no catalog; a missing file; and an
//               accepted embedded check that consults no catalog.
// In every mode each call must reach the stand-in with the records and
// values the route is meant to pass.
// sign_binding_check <Sign.dll> <incomplete|retry|race|catalog> [signer.der]
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32_api.h"
#include "sign/api/sign.h"
#include "tests/sign/fake_wintrust.h"

namespace {

int g_nFailures = 0;

void Expect(bool bOk, const char* pszWhat, long nSeen = 0) {
  std::printf("%s: %s (%ld)\n", bOk ? "ok  " : "FAIL", pszWhat, nSeen);
  if (!bOk) ++g_nFailures;
}

struct Answer {
  int nResult;
  uint32_t dwStatus;
};

std::string g_strLastName;  // the 520 bytes of the last call's name buffer

Answer Call(PFN_CHECK_FILE_SIGN pfn, const char* pszPath) {
  uint32_t dwStatus = 0xDEADBEEF;
  char szSigner[SIGN_SIGNER_BYTES] = {};
  int nResult = pfn(pszPath, szSigner, &dwStatus);
  g_strLastName.assign(szSigner, sizeof szSigner);
  return {nResult, dwStatus};
}

bool NameIs(const char* pszName) {
  std::string strExpected(pszName);
  strExpected.resize(SIGN_SIGNER_BYTES, '\0');
  return g_strLastName == strExpected;
}

bool Is(Answer a, int nResult, uint32_t dwStatus) {
  return a.nResult == nResult && a.dwStatus == dwStatus;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::printf("usage: %s <Sign.dll> <incomplete|retry|race|catalog> [signer.der]\n", argv[0]);
    return 2;
  }
  std::string strMode = argv[2];

  // Hold the stand-in ourselves, so its counts outlive Sign.dll's unload.
  HMODULE hFake = LoadLibraryA("wintrust.dll");
  auto pfnState = reinterpret_cast<PFN_FAKE_WINTRUST_GET_STATE>(
      reinterpret_cast<void*>(GetProcAddress(hFake, "FakeWintrustGetState")));
  if (pfnState == nullptr) {
    std::printf("FAIL: the stand-in wintrust.dll was not loaded\n");
    return 1;
  }
  FakeWintrustState& state = *pfnState();

  HMODULE hSign = LoadLibraryA(argv[1]);
  if (hSign == nullptr) {
    std::printf("FAIL: LoadLibrary %s\n", argv[1]);
    return 1;
  }
  auto pfnCom = reinterpret_cast<PFN_CHECK_FILE_SIGN>(
      reinterpret_cast<void*>(GetProcAddress(hSign, "CheckFileSign_Com")));
  auto pfnOwn = reinterpret_cast<PFN_CHECK_FILE_SIGN>(
      reinterpret_cast<void*>(GetProcAddress(hSign, "CheckFileSign_Own")));
  const char* pszAny = "C:\\windows\\system32\\notepad.exe";
  const char* pszMissing = "C:\\no such file.exe";

  if (strMode == "incomplete") {
    Expect(GetProcAddress(hFake, "WTHelperGetProvCertFromChain") == nullptr,
           "stand-in lacks WTHelperGetProvCertFromChain");
    Expect(Is(Call(pfnCom, pszAny), 0, SIGN_STATUS_NO_PROVIDER), "Com: 0, status 2");
    Expect(Is(Call(pfnOwn, pszAny), 0, SIGN_STATUS_NO_PROVIDER), "Own: 0, status 2");
    Expect(Is(Call(pfnCom, pszAny), 0, SIGN_STATUS_NO_PROVIDER), "Com again: 0, status 2");
    Expect(state.nAcquire == 0, "no context asked for", state.nAcquire);
    Expect(state.nVerify == 0, "nothing verified", state.nVerify);
  } else if (strMode == "retry") {
    state.nAcquireFailures = 1;
    Expect(Is(Call(pfnCom, pszAny), 0, SIGN_STATUS_NO_PROVIDER), "first call: binding fails");
    Expect(state.nAcquire == 1, "one context request", state.nAcquire);
    // Trusted by the stand-in, but it offers no signer: no name, answer 0.
    Expect(Is(Call(pfnCom, pszAny), 0, 0), "second call binds: 0, status 0");
    Expect(state.nAcquire == 2, "context asked for again", state.nAcquire);
    Expect(state.nVerify == 1 && state.nClose == 1, "verify call closed", state.nClose);
    Expect(Is(Call(pfnOwn, pszMissing), 0, 0), "Own on a missing file: 0, status 0");
    Expect(Is(Call(pfnCom, pszAny), 0, 0), "third call: 0, status 0");
    Expect(state.nAcquire == 2, "binding not revisited", state.nAcquire);
    Expect(state.nVerify == 2 && state.nClose == 2, "every verify call closed", state.nClose);
  } else if (strMode == "race") {
    state.dwAcquireDelayMs = 300;
    HANDLE hGo = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::vector<Answer> answers(8);
    std::vector<std::thread> threads;
    for (Answer& a : answers) {
      threads.emplace_back([&a, hGo, pfnCom, pszAny] {
        WaitForSingleObject(hGo, INFINITE);
        a = Call(pfnCom, pszAny);
      });
    }
    SetEvent(hGo);
    for (std::thread& t : threads) t.join();
    CloseHandle(hGo);
    bool bAllBound = true;
    for (Answer a : answers) bAllBound = bAllBound && Is(a, 0, 0);
    Expect(bAllBound, "every racing call found the binding made");
    Expect(state.nAcquire == 1, "exactly one context acquired", state.nAcquire);
  } else if (strMode == "catalog" && argc > 3) {
    std::ifstream in(argv[3], std::ios::binary);
    static const std::vector<char> cert{std::istreambuf_iterator<char>(in), {}};
    state.pbSignerCert = reinterpret_cast<const unsigned char*>(cert.data());
    state.cbSignerCert = static_cast<unsigned long>(cert.size());
    state.bCatalogRoute = 1;
    const char* pszFile = argv[1];  // any file that exists
    Expect(Is(Call(pfnCom, pszFile), 1, 0) && NameIs("TORVANE TEST SIGNER"),
           "listed by a catalog: 1, status 0, the signer's name");
    Expect(state.nCalcHash == 1 && state.nCatalogFound == 1, "hash computed, catalog found");
    Expect(state.nVerify == 2 && state.nClose == 2, "rejected and accepted verify calls closed",
           state.nClose);
    Expect(state.nCatalogReleased == 1, "catalog released", state.nCatalogReleased);

    state.bNoCatalog = 1;
    Expect(Is(Call(pfnCom, pszFile), 0, 0), "no catalog: 0, status 0");
    Expect(state.nCalcHash == 2 && state.nVerify == 3 && state.nClose == 3,
           "one verify call, closed", state.nClose);
    Expect(state.nCatalogReleased == 1, "nothing to release", state.nCatalogReleased);

    Expect(Is(Call(pfnCom, pszMissing), 0, 0), "missing file: 0, status 0");
    Expect(state.nCalcHash == 2 && state.nVerify == 4 && state.nClose == 4,
           "no hash of a file that cannot be opened", state.nCalcHash);

    state.bCatalogRoute = 0;
    Expect(Is(Call(pfnCom, pszFile), 1, 0) && NameIs("TORVANE TEST SIGNER"),
           "embedded check accepted: the signer's name");
    Expect(state.nCalcHash == 2 && state.nVerify == 5 && state.nClose == 5,
           "no catalog consulted", state.nCalcHash);
  } else {
    std::printf("unknown mode %s\n", strMode.c_str());
    return 2;
  }

  Expect(!state.bRecordFault, state.bRecordFault ? state.szFirstFault : "records as meant");
  long nAcquired = state.nAcquire - (strMode == "retry" ? 1 : 0);
  FreeLibrary(hSign);
  Expect(state.nRelease == (nAcquired > 0 ? 1 : 0), "unload releases the context once",
         state.nRelease);
  std::printf("%s (%d failures)\n", g_nFailures == 0 ? "PASS" : "FAIL", g_nFailures);
  return g_nFailures == 0 ? 0 : 1;
}
