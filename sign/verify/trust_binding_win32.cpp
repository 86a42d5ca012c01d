// Win32 only: the binding of "wintrust.dll".
#include "sign/verify/trust_binding.h"

#include <cstring>
#include <iterator>

#include "platform/system_library_win32.h"
#include "sign/result_codes.h"

TrustBinding g_trustBinding = {};

namespace {

// Guards the first binding. Static initialisation: no constructor runs at
// load, and a failed attempt leaves it ready for the next one.
INIT_ONCE g_initBinding = INIT_ONCE_STATIC_INIT;

// Every member of the table is a function pointer of one size, so each is
// read and written as raw bytes at its offset.
FARPROC GetEntryPoint(const TrustBinding& b, const TrustEntryPoint& entry) {
  FARPROC pfn = nullptr;
  std::memcpy(&pfn, reinterpret_cast<const char*>(&b) + entry.dwMemberOffset, sizeof pfn);
  return pfn;
}

void SetEntryPoint(TrustBinding& b, const TrustEntryPoint& entry, FARPROC pfn) {
  std::memcpy(reinterpret_cast<char*>(&b) + entry.dwMemberOffset, &pfn, sizeof pfn);
}

static_assert(sizeof(TrustBinding::pfnWinVerifyTrust) == sizeof(FARPROC) &&
                  sizeof(TrustBinding::pfnCryptCATAdminAcquireContext) == sizeof(FARPROC),
              "entry points are stored as plain function pointers");
// The entry points close the record: a member added without its row in the
// table (or a row too many) does not compile.
static_assert(sizeof(TrustBinding) == offsetof(TrustBinding, pfnCryptCATAdminAcquireContext) +
                                          std::size(TRUST_ENTRY_POINTS) * sizeof(FARPROC),
              "one table row per entry point");

bool AllEntryPointsBound(const TrustBinding& b) {
  for (const TrustEntryPoint& entry : TRUST_ENTRY_POINTS) {
    if (GetEntryPoint(b, entry) == nullptr) return false;
  }
  return true;
}

BOOL CALLBACK BindOnce(PINIT_ONCE, PVOID pContext, PVOID*) {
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

int BindTrustProvider() {
  TrustBinding& b = g_trustBinding;
  if (b.hWintrust == nullptr) {
    // From the system folder only: searched by its bare name, a library of
    // that name beside the program that loaded us would run in its process.
    b.hWintrust = LoadSystemLibrary(L"wintrust.dll");
    if (b.hWintrust == nullptr) return SIGN_E_LOAD_WINTRUST;
  }
  if (!AllEntryPointsBound(b)) {
    for (const TrustEntryPoint& entry : TRUST_ENTRY_POINTS) {
      SetEntryPoint(b, entry, GetProcAddress(b.hWintrust, entry.pszName));
    }
    if (!AllEntryPointsBound(b)) return SIGN_E_BIND_FUNCTION;
  }
  if (b.hCatAdmin == nullptr) {
    if (!b.pfnCryptCATAdminAcquireContext(&b.hCatAdmin, nullptr, 0)) {
      b.hCatAdmin = nullptr;
      return SIGN_E_ACQUIRE_CONTEXT;
    }
  }
  return SIGN_OK;
}

int ReleaseTrustProvider() {
  TrustBinding& b = g_trustBinding;
  if (b.hCatAdmin != nullptr) {
    if (!b.pfnCryptCATAdminReleaseContext(b.hCatAdmin, 0)) return SIGN_E_RELEASE_CONTEXT;
    b.hCatAdmin = nullptr;
  }
  for (const TrustEntryPoint& entry : TRUST_ENTRY_POINTS) SetEntryPoint(b, entry, nullptr);
  if (b.hWintrust != nullptr) {
    if (!FreeLibrary(b.hWintrust)) return SIGN_E_FREE_WINTRUST;
    b.hWintrust = nullptr;
  }
  return SIGN_OK;
}

int EnsureTrustBinding() {
  int nResult = SIGN_OK;
  if (!InitOnceExecuteOnce(&g_initBinding, BindOnce, &nResult, nullptr)) {
    return nResult != SIGN_OK ? nResult : SIGN_E_LOAD_WINTRUST;
  }
  return SIGN_OK;
}
