// POSIX answers of tool_system.h: no registry, no trust provider.
#include "sign/api/own_routes.h"
#include "sign/tool/tool_system.h"

bool SystemHasRegistryRoots() { return false; }
bool SystemHasTrustProvider() { return false; }
void LoadSystemRoots() {}
const SignRoutes& ExportRoutes() { return OwnRoutes(); }
