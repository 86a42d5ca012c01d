// Win32 only: the binding of "wintrust.dll".
#include "sign/api/trust_binding.h"

#include "sign/api/result_codes.h"

// Starts as all zeros, and a null member means that its step is still to be done; binding and
// release both go by these nulls.
TrustBinding g_trustBinding = {};

namespace {

// Guards the first binding. Static initialisation: no constructor runs at
// load, and a failed attempt leaves it ready for the next one.
INIT_ONCE g_initBinding = INIT_ONCE_STATIC_INIT;

// The pointer type is deduced from the member passed in. GetProcAddress returns null for a missing
// name, which AllEntryPointsBound then detects.
template <typename Pfn>
void Resolve(HMODULE hModule, const char* pszName, Pfn& pfn) {
  pfn = reinterpret_cast<Pfn>(reinterpret_cast<void*>(GetProcAddress(hModule, pszName)));
}

// One missing entry point makes the whole set count as unbound, and the next attempt looks all of
// them up again.
bool AllEntryPointsBound(const TrustBinding& b) {
  return b.pfnCryptCATAdminAcquireContext && b.pfnCryptCATAdminReleaseContext &&
         b.pfnCryptCATAdminCalcHashFromFileHandle && b.pfnCryptCATAdminEnumCatalogFromHash &&
         b.pfnCryptCATCatalogInfoFromContext && b.pfnCryptCATAdminReleaseCatalogContext &&
         b.pfnWinVerifyTrust && b.pfnWTHelperProvDataFromStateData &&
         b.pfnWTHelperGetProvCertFromChain && b.pfnWTHelperGetProvSignerFromChain;
}

BOOL CALLBACK BindOnce(PINIT_ONCE, PVOID pContext, PVOID*) {
  // The code goes out through the context pointer, since the callback itself can report just done
  // or not done.
  int nResult = BindTrustProvider();
  *static_cast<int*>(pContext) = nResult;
  if (nResult != SIGN_OK) return FALSE;  // not done: the next caller tries again
  g_trustBinding.bInitialized = 1;
  return TRUE;
}

}  // namespace

bool IsTrustBindingComplete(const TrustBinding& binding) {
  return binding.hCatAdmin != nullptr && AllEntryPointsBound(binding);
}

// Steps whose result is already held are skipped, so a retry resumes where the last one failed.
// After SIGN_E_ACQUIRE_CONTEXT, for example, the module and entry points stay and just the context
// is asked for again. It takes no lock itself; EnsureTrustBinding serialises it.
int BindTrustProvider() {
  TrustBinding& b = g_trustBinding;
  if (b.hWintrust == nullptr) {
    b.hWintrust = LoadLibraryA("wintrust.dll");
    if (b.hWintrust == nullptr) return SIGN_E_LOAD_WINTRUST;
  }
  if (!AllEntryPointsBound(b)) {
    Resolve(b.hWintrust, "CryptCATAdminAcquireContext", b.pfnCryptCATAdminAcquireContext);
    Resolve(b.hWintrust, "CryptCATAdminReleaseContext", b.pfnCryptCATAdminReleaseContext);
    Resolve(b.hWintrust, "CryptCATAdminCalcHashFromFileHandle",
            b.pfnCryptCATAdminCalcHashFromFileHandle);
    Resolve(b.hWintrust, "CryptCATAdminEnumCatalogFromHash", b.pfnCryptCATAdminEnumCatalogFromHash);
    Resolve(b.hWintrust, "CryptCATCatalogInfoFromContext", b.pfnCryptCATCatalogInfoFromContext);
    Resolve(b.hWintrust, "CryptCATAdminReleaseCatalogContext",
            b.pfnCryptCATAdminReleaseCatalogContext);
    Resolve(b.hWintrust, "WinVerifyTrust", b.pfnWinVerifyTrust);
    Resolve(b.hWintrust, "WTHelperProvDataFromStateData", b.pfnWTHelperProvDataFromStateData);
    Resolve(b.hWintrust, "WTHelperGetProvCertFromChain", b.pfnWTHelperGetProvCertFromChain);
    Resolve(b.hWintrust, "WTHelperGetProvSignerFromChain", b.pfnWTHelperGetProvSignerFromChain);
    if (!AllEntryPointsBound(b)) return SIGN_E_BIND_FUNCTION;
  }
  if (b.hCatAdmin == nullptr) {
    if (!b.pfnCryptCATAdminAcquireContext(&b.hCatAdmin, nullptr, 0)) {
      // Keeps a failed call from leaving a value that would pass for a held context.
      b.hCatAdmin = nullptr;
      return SIGN_E_ACQUIRE_CONTEXT;
    }
  }
  return SIGN_OK;
}

// The order matters: the context is released through a function inside the module, so that comes
// first, and the pointers are cleared before the module they point into is freed. If releasing the
// context fails, everything stays in place and the call can be repeated. A half-made binding
// without a context skips that step.
int ReleaseTrustProvider() {
  TrustBinding& b = g_trustBinding;
  if (b.hCatAdmin != nullptr) {
    if (!b.pfnCryptCATAdminReleaseContext(b.hCatAdmin, 0)) return SIGN_E_RELEASE_CONTEXT;
    b.hCatAdmin = nullptr;
  }
  b.pfnCryptCATAdminAcquireContext = nullptr;
  b.pfnCryptCATAdminReleaseContext = nullptr;
  b.pfnCryptCATAdminCalcHashFromFileHandle = nullptr;
  b.pfnCryptCATAdminEnumCatalogFromHash = nullptr;
  b.pfnCryptCATCatalogInfoFromContext = nullptr;
  b.pfnCryptCATAdminReleaseCatalogContext = nullptr;
  b.pfnWinVerifyTrust = nullptr;
  b.pfnWTHelperProvDataFromStateData = nullptr;
  b.pfnWTHelperGetProvCertFromChain = nullptr;
  b.pfnWTHelperGetProvSignerFromChain = nullptr;
  if (b.hWintrust != nullptr) {
    if (!FreeLibrary(b.hWintrust)) return SIGN_E_FREE_WINTRUST;
    b.hWintrust = nullptr;
  }
  return SIGN_OK;
}

int EnsureTrustBinding() {
  // Stays SIGN_OK when an earlier call has already bound the provider, because the callback does
  // not run again. Threads arriving during the first binding wait for its outcome.
  int nResult = SIGN_OK;
  if (!InitOnceExecuteOnce(&g_initBinding, BindOnce, &nResult, nullptr)) {
    // The fallback covers a failure of the one-time call that brought no code from BindOnce, so
    // that a failure is not reported as SIGN_OK.
    return nResult != SIGN_OK ? nResult : SIGN_E_LOAD_WINTRUST;
  }
  return SIGN_OK;
}
