// Win32 only: the library's entry handler and its two exports.
#include "platform/read_guard.h"
#include "platform/win32_api.h"
#include "sign/api/dll_routes.h"
#include "sign/api/export_core.h"
#include "sign/api/sign.h"
#include "sign/verify/trust_binding.h"

// Nothing is bound at load. At unload the binding is released and no read
// guard's fault handler may stay behind (it would point into freed code),
// but not when the whole process is ending: other modules, "wintrust.dll"
// among them, may already be gone by then, and the system reclaims
// everything anyway.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD dwReason, LPVOID pReserved) {
  if (dwReason == DLL_PROCESS_DETACH && pReserved == nullptr) {
    ReleaseTrustProvider();
    RemoveReadGuardHandler();
  }
  return TRUE;
}

// No exception may leave an export: the callers are not C++.
extern "C" int32_t SIGN_CALL CheckFileSign_Com(const char* pszPath, char* pszSigner,
                                               uint32_t* pStatus) {
  try {
    return CheckFileSignCom(SignDllRoutes(), pszPath, pszSigner, pStatus);
  } catch (...) {
    return 0;
  }
}

extern "C" int32_t SIGN_CALL CheckFileSign_Own(const char* pszPath, char* pszSigner,
                                               uint32_t* pStatus) {
  try {
    return CheckFileSignOwn(SignDllRoutes(), pszPath, pszSigner, pStatus);
  } catch (...) {
    return 0;
  }
}
