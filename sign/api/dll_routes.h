// The routes Sign.dll hands the export core: the binding of the trust
// provider, the ANSI conversions, the own route (embedded signature, then
// the catalog search) and the system trust route. One table, so that
// sign-verify's classic and system verdicts are the DLL's own answers.
#pragma once

#include "sign/api/export_core.h"

const SignRoutes& SignDllRoutes();
