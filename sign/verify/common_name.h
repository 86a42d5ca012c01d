// The common name out of an X.500 subject string such as
// "C=CN, O=Acme, CN=Acme Tools".
#pragma once

#include <cstdint>

#include "platform/text16.h"

// Takes everything after the first "CN=" (case-sensitive) to the end of the
// text, further attributes included, drops one enclosing double quote at
// each end (the two tests are independent; inner quotes stay), and writes
// it to pszOut, zero-filled to cchOut characters. A value of exactly cchOut
// characters is written without a terminator.
//
// Returns 0, SIGN_E_NO_SIGNER_NAME (empty text, no "CN=", nothing left of
// the value) or SIGN_E_NAME_TOO_LONG (value with its quotes longer than
// cchOut; the output is then untouched).
int ExtractCommonName(const Char16* pszName, Char16* pszOut, uint32_t cchOut);
