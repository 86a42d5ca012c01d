// The export core's routes for the library's own verdict alone, on any
// system: nothing to bind, the ANSI conversions, the own route (embedded
// signature, then the catalog search), and a system trust route that
// answers SIGN_E_NOT_BOUND. What CheckFileSign_Own answers through these is
// what Sign.dll answers. For sign-verify where there is no trust provider,
// and for the tests.
#pragma once

#include "sign/api/export_core.h"

const SignRoutes& OwnRoutes();
