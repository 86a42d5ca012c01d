/*
 * Supplies one constant route table whose binding step succeeds at once, so the export core goes
 * straight on to the path.
 */
#include "sign/api/own_routes.h"

#include "platform/ansi_text.h"
#include "sign/result_codes.h"
#include "sign/verify/catalog_search.h"
#include "sign/verify/own_route.h"

namespace {

int NoBindingNeeded() { return 0; }

// Any code but SIGN_OK makes CheckFileSignCom return 0 with the name buffer untouched.
int NoSystemTrust(const Char16*, int*, Char16*, uint32_t) { return SIGN_E_NOT_BOUND; }

constexpr SignRoutes kRoutes = {
    NoBindingNeeded,         AnsiToUtf16,       Utf16ToAnsi,
    VerifyEmbeddedSignature, CheckCatalogRouteIn, NoSystemTrust,
    nullptr,  // the system's catalog folder
};

}  // namespace

const SignRoutes& OwnRoutes() { return kRoutes; }
