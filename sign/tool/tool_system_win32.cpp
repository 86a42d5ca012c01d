// Win32 answers of tool_system.h: the registry stores, the system catalog
// folder and the routes exactly as Sign.dll binds them.
#include "platform/ansi_text.h"
#include "platform/system_dir.h"
#include "sign/verify/trust_binding.h"
#include "sign/pkcs7/root_store.h"
#include "sign/tool/tool_system.h"
#include "sign/verify/catalog_search.h"
#include "sign/verify/own_route.h"
#include "sign/verify/system_trust.h"

namespace {

constexpr SignRoutes kRoutes = {
    EnsureTrustBinding,      AnsiToUtf16,       Utf16ToAnsi,
    VerifyEmbeddedSignature, CheckCatalogRoute, VerifyWithSystemTrust,
};

}  // namespace

bool SystemHasRegistryRoots() { return true; }
bool SystemHasTrustProvider() { return true; }

void LoadSystemRoots() {
  LoadRootStore(ROOT_STORE_KEY);
  LoadRootStore(AUTHROOT_STORE_KEY);
}

bool DefaultCatalogFolder(String16* pstrFolder) {
  Char16 szDir[CATALOG_PATH_CHARS];
  const uint32_t cch = GetSystemDirectory16(szDir, CATALOG_PATH_CHARS);
  if (cch == 0 || cch >= CATALOG_PATH_CHARS) return false;
  String16 strPattern = String16(szDir, cch) + CATALOG_FOLDER_PATTERN;
  // The pattern ends in "\*.*": the folder is what stands before it.
  *pstrFolder = strPattern.substr(0, strPattern.size() - 4);
  return true;
}

const SignRoutes& ExportRoutes() { return kRoutes; }
