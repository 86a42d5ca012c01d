// Loads Sign.dll the way an outside program does and checks what the
// exports answer for prepared files: result, status word and all 520 bytes
// of the name buffer.
//
// sign_dll_check <Sign.dll> <expected signer> <unsigned> <signed> <tampered> <missing>
//                [--root <SHA-1 thumbprint>] [--own]
//
// --root first makes sure the system's ROOT store holds that certificate.
// --own adds the rows of CheckFileSign_Own that need its own route.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32_api.h"
#include "sign/api/sign.h"

#include <wincrypt.h>

namespace {

int g_nFailures = 0;

void Fail(const std::string& strWhat) {
  std::printf("FAIL: %s\n", strWhat.c_str());
  ++g_nFailures;
}

struct Exports {
  PFN_CHECK_FILE_SIGN pfnCom;
  PFN_CHECK_FILE_SIGN pfnOwn;
};

PFN_CHECK_FILE_SIGN Resolve(HMODULE h, const char* pszNameOrOrdinal) {
  return reinterpret_cast<PFN_CHECK_FILE_SIGN>(
      reinterpret_cast<void*>(GetProcAddress(h, pszNameOrOrdinal)));
}

bool ResolveExports(HMODULE h, Exports& ex) {
  ex.pfnCom = Resolve(h, "CheckFileSign_Com");
  ex.pfnOwn = Resolve(h, "CheckFileSign_Own");
  PFN_CHECK_FILE_SIGN pfnOrd1 = Resolve(h, MAKEINTRESOURCEA(1));
  PFN_CHECK_FILE_SIGN pfnOrd2 = Resolve(h, MAKEINTRESOURCEA(2));
  bool bOk = true;
  if (ex.pfnCom == nullptr || ex.pfnOwn == nullptr) Fail("exports not found by name"), bOk = false;
  if (pfnOrd1 != ex.pfnCom) Fail("ordinal 1 is not CheckFileSign_Com"), bOk = false;
  if (pfnOrd2 != ex.pfnOwn) Fail("ordinal 2 is not CheckFileSign_Own"), bOk = false;
  if (Resolve(h, MAKEINTRESOURCEA(3)) != nullptr) Fail("ordinal 3 exists"), bOk = false;
  return bOk;
}

struct Row {
  const char* pszLabel;
  PFN_CHECK_FILE_SIGN pfn;
  std::string strPath;
  int nResult;
  uint32_t dwStatus;
  const char* pszName;  // null: the buffer must stay untouched
};

void CheckRow(const Row& r) {
  std::vector<char> buf(SIGN_SIGNER_BYTES, '\xCC');
  uint32_t dwStatus = 0xDEADBEEF;
  int nResult = r.pfn(r.strPath.c_str(), buf.data(), &dwStatus);
  std::printf("%-34s result %d status %u name \"%.40s\"\n", r.pszLabel, nResult, dwStatus,
              nResult == 1 ? buf.data() : "");
  if (nResult != r.nResult) Fail(std::string(r.pszLabel) + ": result");
  if (dwStatus != r.dwStatus) Fail(std::string(r.pszLabel) + ": status word");
  std::vector<char> expected(SIGN_SIGNER_BYTES, '\xCC');
  if (r.pszName != nullptr) {
    std::fill(expected.begin(), expected.end(), 0);
    std::memcpy(expected.data(), r.pszName, std::strlen(r.pszName));
  }
  if (buf != expected) Fail(std::string(r.pszLabel) + ": name buffer (all 520 bytes)");

  // The same call without status word and name buffer gives the same answer.
  if (r.pfn(r.strPath.c_str(), nullptr, nullptr) != r.nResult) {
    Fail(std::string(r.pszLabel) + ": result without status and buffer");
  }
}

bool RootStoreHolds(const std::string& strThumb) {
  std::vector<BYTE> hash;
  for (size_t i = 0; i + 1 < strThumb.size(); i += 2) {
    hash.push_back(static_cast<BYTE>(std::stoul(strThumb.substr(i, 2), nullptr, 16)));
  }
  HCERTSTORE hStore = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                    CERT_SYSTEM_STORE_LOCAL_MACHINE | CERT_STORE_READONLY_FLAG,
                                    L"ROOT");
  if (hStore == nullptr) return false;
  CRYPT_HASH_BLOB blob = {static_cast<DWORD>(hash.size()), hash.data()};
  PCCERT_CONTEXT pCert =
      CertFindCertificateInStore(hStore, X509_ASN_ENCODING, 0, CERT_FIND_SHA1_HASH, &blob, nullptr);
  bool bFound = pCert != nullptr;
  if (pCert != nullptr) CertFreeCertificateContext(pCert);
  CertCloseStore(hStore, 0);
  return bFound;
}

std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7) {
    std::printf("usage: %s <Sign.dll> <signer> <unsigned> <signed> <tampered> <missing> "
                "[--root <thumbprint>] [--own]\n",
                argv[0]);
    return 2;
  }
  const char* pszDll = argv[1];
  std::string strSigner = Upper(argv[2]);
  std::string strUnsigned = argv[3], strSigned = argv[4], strTampered = argv[5],
              strMissing = argv[6];
  bool bOwn = false;
  for (int i = 7; i < argc; ++i) {
    if (std::strcmp(argv[i], "--own") == 0) {
      bOwn = true;
    } else if (std::strcmp(argv[i], "--root") == 0 && i + 1 < argc) {
      if (!RootStoreHolds(argv[++i])) Fail("the ROOT store does not hold the test root");
    }
  }

  // Twice: the second load binds again after the first unload released.
  for (int nRound = 1; nRound <= 2; ++nRound) {
    std::printf("-- load %d\n", nRound);
    HMODULE h = LoadLibraryA(pszDll);
    if (h == nullptr) {
      Fail("LoadLibrary");
      break;
    }
    Exports ex{};
    if (ResolveExports(h, ex)) {
      std::vector<Row> rows = {
          {"Com signed", ex.pfnCom, strSigned, 1, 0, strSigner.c_str()},
          {"Com unsigned", ex.pfnCom, strUnsigned, 0, 0, nullptr},
          {"Com tampered", ex.pfnCom, strTampered, 0, 0, nullptr},
          {"Com missing file", ex.pfnCom, strMissing, 0, 0, nullptr},
          {"Com empty path", ex.pfnCom, "", 0, 0, nullptr},
          {"Com path of 260 characters", ex.pfnCom, "C:\\" + std::string(257, 'a'), 0, 0, nullptr},
          {"Own missing file", ex.pfnOwn, strMissing, 0, 0, nullptr},
          {"Own empty path", ex.pfnOwn, "", 0, 0, nullptr},
      };
      if (bOwn) {
        rows.push_back({"Own signed", ex.pfnOwn, strSigned, 1, 0, strSigner.c_str()});
        rows.push_back({"Own tampered", ex.pfnOwn, strTampered, 0, 0, nullptr});
      }
      for (const Row& r : rows) CheckRow(r);
    }
    if (!FreeLibrary(h)) Fail("FreeLibrary");
  }
  std::printf("%s (%d failures)\n", g_nFailures == 0 ? "PASS" : "FAIL", g_nFailures);
  return g_nFailures == 0 ? 0 : 1;
}
