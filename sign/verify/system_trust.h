// The system trust route: the operating system's trust provider judges the
// file, by its embedded Authenticode signature and, when that is rejected,
// as a member of the first system catalog that lists its hash. The signer's
// common name is read from the provider's result.
#pragma once

#include <cstdint>

#include "platform/text16.h"

// Needs the trust provider bound (trust_binding.h). Returns 0 with the
// signer's common name in pszName (cchName characters, zero-filled; see
// ExtractCommonName), or SIGN_E_NOT_BOUND, SIGN_E_OPEN_FILE,
// SIGN_E_NOT_TRUSTED, SIGN_E_NO_SIGNER_NAME, SIGN_E_NAME_TOO_LONG.
// *pbFound is 1 once the provider accepted the file, even when no name can
// be had; it is not written on SIGN_E_NOT_BOUND.
int VerifyWithSystemTrust(const Char16* pszPath, int* pbFound, Char16* pszName, uint32_t cchName);
