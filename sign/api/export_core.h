// The work of the two exports, apart from the platform: the entry steps,
// the choice between routes, the status bits and the delivery of the name.
// The DLL runs it over the real routes; the tests run it over fakes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/text16.h"

// What the exports call. Every route is set.
struct SignRoutes {
  // 0 once the trust provider is bound (binding it on the first call), else
  // a code; a failed binding is tried again on the next call.
  int (*pfnEnsureBinding)();
  // Path from the active ANSI code page into cchOut characters, terminator
  // included; false when it does not fit or cannot be converted.
  bool (*pfnAnsiToUtf16)(const char* psz, Char16* pszOut, size_t cchOut);
  // cch UTF-16 units to the active ANSI code page, no terminator; the number
  // of bytes written, 0 when they do not fit or cannot be converted.
  size_t (*pfnUtf16ToAnsi)(const Char16* pch, size_t cch, char* pbOut, size_t cbOut);
  // The routes: (path, found flag, name buffer, its capacity) -> result code.
  int (*pfnVerifyEmbeddedSignature)(const Char16* pszPath, int* pbSigned, Char16* pszName,
                                    uint32_t cchName);
  // The catalog search in the folder of the search pattern pszCatalogPattern
  // below (null: the system's catalog folder).
  int (*pfnCheckCatalogRoute)(const Char16* pszPath, const Char16* pszPattern, int* pbFound);
  int (*pfnVerifyWithSystemTrust)(const Char16* pszPath, int* pbFound, Char16* pszName,
                                  uint32_t cchName);
  // The catalog folder as a search pattern (the folder, a separator, "*.*");
  // null, as in Sign.dll: the system's.
  const Char16* pszCatalogPattern = nullptr;
};

// Path buffers of the two routes, terminator included.
constexpr size_t SIGN_OWN_PATH_CHARS = 520;
constexpr size_t SIGN_COM_PATH_CHARS = 260;

// The name every catalog hit is answered with.
inline constexpr char SIGN_CATALOG_SIGNER[] = "MICROSOFT CORPORATION";

// The exports' bodies: 1 or 0, status bits through pStatus (may be null),
// the name into the 520 bytes at pszSigner (may be null) on 1 only.
int CheckFileSignOwn(const SignRoutes& routes, const char* pszPath, char* pszSigner,
                     uint32_t* pStatus);
int CheckFileSignCom(const SignRoutes& routes, const char* pszPath, char* pszSigner,
                     uint32_t* pStatus);

// Upper-cases the ASCII letters of an ANSI buffer of cb bytes in place,
// stepping over double-byte characters (lead bytes 0x81..0xFE, whatever the
// code page). 0 when the buffer is null or starts with a zero byte.
int UppercaseAsciiName(char* pb, size_t cb);

// The delivery of a route's UTF-16 name (at most 519 units of it are used,
// up to its terminator): converted to ANSI, cut to whole characters within
// 519 bytes, upper-cased, and written to all 520 bytes of pszSigner (the
// name, then zero bytes). Nothing is written when pszSigner is null.
void DeliverSignerName(const SignRoutes& routes, const Char16* pszName, char* pszSigner);
