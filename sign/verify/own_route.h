// The library's own route, as the export CheckFileSign_Own calls it: the
// embedded Authenticode signature first, and only when the file has none
// that the route accepts, the search of the system catalog folder.
#pragma once

#include <cstdint>

#include "platform/text16.h"

// Verifies the file's embedded signature and chain. Sets *pbSigned (0 first,
// 1 once verified) and, on 0, writes the signer's zero-terminated name into
// pszName (cchName characters). Returns 0 or SIGN_FILE_OPEN_FAILED,
// SIGN_FILE_MAPPING_FAILED, SIGN_FILE_VIEW_FAILED,
// SIGN_NO_EMBEDDED_SIGNATURE, SIGN_EMBEDDED_INVALID,
// SIGN_SIGNER_NAME_UNAVAILABLE.
int VerifyEmbeddedSignature(const Char16* pszPath, int* pbSigned, Char16* pszName,
                            uint32_t cchName);

// Looks the file's SHA-1 digest up in the system catalog folder. 0 when the
// search finished, *pbFound telling whether a catalog lists the file; else
// SIGN_FILE_OPEN_FAILED, SIGN_FILE_MAPPING_FAILED, SIGN_FILE_VIEW_FAILED,
// SIGN_CATALOG_DIR_UNREADABLE or SIGN_NOT_IN_CATALOG, *pbFound 0.
int CheckCatalogRoute(const Char16* pszPath, int* pbFound);
