#include "sign/tool/export_verdicts.h"

#include <cstring>

#include "platform/ansi_text.h"
#include "sign/result_codes.h"
#include "sign/tool/tool_system.h"
#include "sign/verify/embedded_signature.h"

namespace {

// Room for a 519-character path in a multi-byte code page.
constexpr size_t PATH_BYTES = 4 * SIGN_OWN_PATH_CHARS;

using ExportCore = int (*)(const SignRoutes&, const char*, char*, uint32_t*);

ExportVerdict Ask(ExportCore pfnExport, const SignRoutes& routes, const Char16* pszPath) {
  ExportVerdict verdict;
  verdict.bAvailable = true;
  // The exports take ANSI paths: the path goes in as a caller would pass it.
  // A path the code page cannot carry arrives altered, as it would there.
  char szPath[PATH_BYTES + 1] = {};
  const size_t cb = Utf16ToAnsi(pszPath, Length16(pszPath), szPath, PATH_BYTES);
  szPath[cb] = '\0';
  char szName[SIGN_NAME_CAPACITY] = {};
  verdict.nResult = pfnExport(routes, szPath, szName, &verdict.dwStatus);
  if (verdict.nResult == 1) {
    Char16 szName16[SIGN_NAME_CAPACITY + 1];
    if (AnsiToUtf16(szName, szName16, SIGN_NAME_CAPACITY + 1)) {
      verdict.strName = String16ToUtf8(szName16);
    }
  }
  return verdict;
}

}  // namespace

ExportVerdict ClassicVerdict(const Char16* pszPath, const String16& strCatalogPattern) {
  SignRoutes routes = ExportRoutes();
  routes.pszCatalogPattern = strCatalogPattern.empty() ? nullptr : strCatalogPattern.c_str();
  ExportVerdict verdict = Ask(CheckFileSignOwn, routes, pszPath);
  if (!FindClassicSigner(pszPath, &verdict.strCertificate, &verdict.bBySerial))
    verdict.strCertificate.clear();
  return verdict;
}

ExportVerdict SystemVerdict(const Char16* pszPath) {
  if (!SystemHasTrustProvider()) return ExportVerdict{};
  return Ask(CheckFileSignCom, ExportRoutes(), pszPath);
}
