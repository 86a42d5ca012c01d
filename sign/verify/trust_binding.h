// The library's one process-wide record: "wintrust.dll", bound on the first
// export call, with its ten entry points and one catalog administrator
// context, kept until the library is unloaded. Written only while binding
// and releasing; the system trust route only reads it.
#pragma once

#include "platform/win32_api.h"

#include <cstddef>

#include <wincrypt.h>
#include <wintrust.h>
#include <mscat.h>

struct TrustBinding {
  LONG bInitialized;  // 1 once a binding succeeded; never reset
  HMODULE hWintrust;
  HCATADMIN hCatAdmin;
  // The entry points, in the order they are resolved.
  decltype(&CryptCATAdminAcquireContext) pfnCryptCATAdminAcquireContext;
  decltype(&CryptCATAdminReleaseContext) pfnCryptCATAdminReleaseContext;
  decltype(&CryptCATAdminCalcHashFromFileHandle) pfnCryptCATAdminCalcHashFromFileHandle;
  decltype(&CryptCATAdminEnumCatalogFromHash) pfnCryptCATAdminEnumCatalogFromHash;
  decltype(&CryptCATCatalogInfoFromContext) pfnCryptCATCatalogInfoFromContext;
  decltype(&CryptCATAdminReleaseCatalogContext) pfnCryptCATAdminReleaseCatalogContext;
  decltype(&WinVerifyTrust) pfnWinVerifyTrust;
  decltype(&WTHelperProvDataFromStateData) pfnWTHelperProvDataFromStateData;
  decltype(&WTHelperGetProvCertFromChain) pfnWTHelperGetProvCertFromChain;
  decltype(&WTHelperGetProvSignerFromChain) pfnWTHelperGetProvSignerFromChain;
};

// The ten entry points: export name and the member that holds it, in the
// order they are resolved. The one list of them; binding, checking and
// releasing walk it.
struct TrustEntryPoint {
  const char* pszName;
  size_t dwMemberOffset;  // offsetof(TrustBinding, pfn...)
};

#define TV_TRUST_ENTRY(name) TrustEntryPoint{#name, offsetof(TrustBinding, pfn##name)}
inline constexpr TrustEntryPoint TRUST_ENTRY_POINTS[] = {
    TV_TRUST_ENTRY(CryptCATAdminAcquireContext),
    TV_TRUST_ENTRY(CryptCATAdminReleaseContext),
    TV_TRUST_ENTRY(CryptCATAdminCalcHashFromFileHandle),
    TV_TRUST_ENTRY(CryptCATAdminEnumCatalogFromHash),
    TV_TRUST_ENTRY(CryptCATCatalogInfoFromContext),
    TV_TRUST_ENTRY(CryptCATAdminReleaseCatalogContext),
    TV_TRUST_ENTRY(WinVerifyTrust),
    TV_TRUST_ENTRY(WTHelperProvDataFromStateData),
    TV_TRUST_ENTRY(WTHelperGetProvCertFromChain),
    TV_TRUST_ENTRY(WTHelperGetProvSignerFromChain),
};
#undef TV_TRUST_ENTRY

// Zeroed at load.
extern TrustBinding g_trustBinding;

// Loads "wintrust.dll" if not loaded, resolves the entry points if any is
// missing, acquires the context if there is none. 0, SIGN_E_LOAD_WINTRUST,
// SIGN_E_BIND_FUNCTION or SIGN_E_ACQUIRE_CONTEXT. A failure leaves what was
// reached in place for the next attempt.
int BindTrustProvider();

// Releases the context, clears the entry points, unloads the module; stops
// at the first step that fails. 0, SIGN_E_RELEASE_CONTEXT or
// SIGN_E_FREE_WINTRUST.
int ReleaseTrustProvider();

// The exports' entry step: binds once per process. Concurrent first calls
// are serialised so that only one of them binds; a failed binding is tried
// again by the next call. 0 when bound, else BindTrustProvider's code.
int EnsureTrustBinding();

// True when the context and all ten entry points are there.
bool IsTrustBindingComplete(const TrustBinding& binding);
