// Win32 only: the routes of Sign.dll's exports.
#include "platform/ansi_text.h"
#include "sign/api/dll_routes.h"
#include "sign/verify/catalog_search.h"
#include "sign/verify/own_route.h"
#include "sign/verify/system_trust.h"
#include "sign/verify/trust_binding.h"

namespace {

constexpr SignRoutes kRoutes = {
    EnsureTrustBinding,      AnsiToUtf16,       Utf16ToAnsi,
    VerifyEmbeddedSignature, CheckCatalogRouteIn, VerifyWithSystemTrust,
    nullptr,  // the system's catalog folder
};

}  // namespace

const SignRoutes& SignDllRoutes() { return kRoutes; }
