// The signer's common name as UTF-16 text for the caller's buffer.
//
// The value is converted by its string tag: PrintableString from the
// system's ANSI code page, TeletexString as UTF-8 (both read up to a zero
// byte, as C strings), BMPString as big-endian UTF-16, UTF8String by the
// lenient decoder below. Any other tag gives no name. The name is written,
// zero-terminated, only when all of it fits; otherwise the buffer is left
// exactly as it was.
#pragma once

#include <cstdint>

#include "platform/text16.h"
#include "sign/pkcs7/certificate.h"

// Answers of the signature check, also used for the name.
enum VerifyResult {
  VERIFY_FAILED = 0,
  VERIFY_OK = 1,          // verified, name written
  VERIFY_OK_NO_NAME = 2,  // verified, name buffer untouched
  VERIFY_UNREADABLE = 3,  // the view faulted (the file was cut short under it); nothing verified
};

constexpr uint32_t CN_TAG_UTF8 = 0x0C;
constexpr uint32_t CN_TAG_PRINTABLE = 0x13;
constexpr uint32_t CN_TAG_TELETEX = 0x14;
constexpr uint32_t CN_TAG_BMP = 0x1E;

// VERIFY_OK when the subject common name of pSigner was written into
// pszName (cchName units), else VERIFY_OK_NO_NAME.
int ConvertSignerName(const CertificateRecord& signer, Char16* pszName, uint32_t cchName);

// One UTF-16 unit per UTF-8 sequence, the sequence's length decided by its
// first byte alone (bit 0x80 clear: 1; 0x80 set and 0x20 clear: 2; else 3)
// and continuation bytes taken as they come, unchecked. A sequence cut
// short by the end of the value makes no unit. pOut has room for cb units;
// returns the number written. Never reads past pb + cb.
uint32_t Utf8ToUtf16(const uint8_t* pb, uint32_t cb, Char16* pOut);
