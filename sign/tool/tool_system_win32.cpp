// Win32 answers of tool_system.h: the registry stores and Sign.dll's own
// routes.
#include "sign/api/dll_routes.h"
#include "sign/pkcs7/root_store.h"
#include "sign/tool/tool_system.h"

bool SystemHasRegistryRoots() { return true; }
bool SystemHasTrustProvider() { return true; }

void LoadSystemRoots() {
  LoadRootStore(ROOT_STORE_KEY);
  LoadRootStore(AUTHROOT_STORE_KEY);
}

const SignRoutes& ExportRoutes() { return SignDllRoutes(); }
