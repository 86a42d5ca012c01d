// What sign-verify takes from the system it runs on: the registry's root
// stores (Windows), and the exports' routes
// bound as Sign.dll binds them. tool_system_win32.cpp and
// tool_system_posix.cpp hold one system's answers each.
#pragma once

#include "platform/text16.h"
#include "sign/api/export_core.h"

// True on Windows: the registry's ROOT and AuthROOT stores and the system
// trust provider exist.
bool SystemHasRegistryRoots();
bool SystemHasTrustProvider();

// Reads the registry's ROOT then AuthROOT store into the root lists (as the
// exports do on their first verification). Nothing on POSIX.
void LoadSystemRoots();

// The routes of the two exports, as Sign.dll passes them to the export core.
// On POSIX there is no trust provider: the binding step succeeds (the own
// route never calls the provider) and the system trust route answers
// SIGN_E_NOT_BOUND.
const SignRoutes& ExportRoutes();
