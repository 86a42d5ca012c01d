// Loads Sign.dll the way an outside program does, resolves both exports by
// name and by ordinal, and checks each row of a table of cases: result,
// status word and all 520 bytes of the name buffer. The DLL is loaded,
// checked and unloaded twice, so the second round binds again after the
// first unload released.
//
// sign_dll_check <Sign.dll> <table> [--root <SHA-1 thumbprint>]...
//
// Table: one case a line, fields separated by tabs:
//   label  Com|Own  path  result  status  name
// where name is the expected name bytes in hex (before the zero fill), or
// "-" for a buffer that must stay untouched. --root first makes sure the
// system's ROOT store holds that certificate.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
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
  bool bOk = ex.pfnCom != nullptr && ex.pfnOwn != nullptr;
  if (!bOk) Fail("exports not found by name");
  if (Resolve(h, MAKEINTRESOURCEA(1)) != ex.pfnCom) Fail("ordinal 1 is not CheckFileSign_Com"), bOk = false;
  if (Resolve(h, MAKEINTRESOURCEA(2)) != ex.pfnOwn) Fail("ordinal 2 is not CheckFileSign_Own"), bOk = false;
  if (Resolve(h, MAKEINTRESOURCEA(3)) != nullptr) Fail("ordinal 3 exists"), bOk = false;
  return bOk;
}

std::vector<uint8_t> FromHex(const std::string& strHex) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < strHex.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoul(strHex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

struct Row {
  std::string strLabel, strExport, strPath;
  int nResult = 0;
  uint32_t dwStatus = 0;
  bool bName = false;
  std::vector<uint8_t> name;
};

bool ReadTable(const char* pszPath, std::vector<Row>& rows) {
  std::ifstream in(pszPath);
  std::string strLine;
  while (std::getline(in, strLine)) {
    if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
    if (strLine.empty() || strLine[0] == '#') continue;
    std::vector<std::string> fields;
    std::stringstream ss(strLine);
    std::string strField;
    while (std::getline(ss, strField, '\t')) fields.push_back(strField);
    if (fields.size() == 5) fields.push_back("");  // an empty path leaves a field short
    if (fields.size() != 6) {
      Fail("bad table line: " + strLine);
      return false;
    }
    Row r;
    r.strLabel = fields[0];
    r.strExport = fields[1];
    r.strPath = fields[2] == "\"\"" ? "" : fields[2];
    r.nResult = std::stoi(fields[3]);
    r.dwStatus = static_cast<uint32_t>(std::stoul(fields[4]));
    r.bName = fields[5] != "-";
    if (r.bName) r.name = FromHex(fields[5]);
    rows.push_back(r);
  }
  return !rows.empty();
}

void CheckRow(const Exports& ex, const Row& r) {
  PFN_CHECK_FILE_SIGN pfn = r.strExport == "Own" ? ex.pfnOwn : ex.pfnCom;
  std::vector<char> buf(SIGN_SIGNER_BYTES, '\xCC');
  uint32_t dwStatus = 0xDEADBEEF;
  int nResult = pfn(r.strPath.c_str(), buf.data(), &dwStatus);
  std::printf("%-40s %s result %d status %u\n", r.strLabel.c_str(), r.strExport.c_str(), nResult,
              dwStatus);
  if (nResult != r.nResult) Fail(r.strLabel + ": result");
  if (dwStatus != r.dwStatus) Fail(r.strLabel + ": status word");
  std::vector<char> expected(SIGN_SIGNER_BYTES, '\xCC');
  if (r.bName) {
    std::fill(expected.begin(), expected.end(), 0);
    std::memcpy(expected.data(), r.name.data(), r.name.size());
  }
  if (buf != expected) {
    Fail(r.strLabel + ": name buffer (all 520 bytes), got \"" +
         std::string(buf.data(), strnlen(buf.data(), buf.size())) + "\"");
  }
  // The same call without status word and name buffer gives the same answer.
  if (pfn(r.strPath.c_str(), nullptr, nullptr) != r.nResult) {
    Fail(r.strLabel + ": result without status and buffer");
  }
}

bool RootStoreHolds(const std::string& strThumb) {
  std::vector<uint8_t> hash = FromHex(strThumb);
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::printf("usage: %s <Sign.dll> <table> [--root <thumbprint>]...\n", argv[0]);
    return 2;
  }
  for (int i = 3; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--root") == 0 && !RootStoreHolds(argv[i + 1])) {
      Fail(std::string("the ROOT store does not hold ") + argv[i + 1]);
    }
  }
  std::vector<Row> rows;
  if (!ReadTable(argv[2], rows)) {
    Fail("no cases read from the table");
    return 1;
  }

  for (int nRound = 1; nRound <= 2; ++nRound) {
    std::printf("-- load %d\n", nRound);
    HMODULE h = LoadLibraryA(argv[1]);
    if (h == nullptr) {
      Fail("LoadLibrary");
      break;
    }
    Exports ex{};
    if (ResolveExports(h, ex)) {
      for (const Row& r : rows) CheckRow(ex, r);
    }
    if (!FreeLibrary(h)) Fail("FreeLibrary");
  }
  std::printf("%s (%d failures)\n", g_nFailures == 0 ? "PASS" : "FAIL", g_nFailures);
  return g_nFailures == 0 ? 0 : 1;
}
