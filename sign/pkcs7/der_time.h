// The two ASN.1 time forms the signature code meets, as seconds since
// 1970-01-01 00:00:00 UTC: certificate validity bounds, a timestamp
// token's genTime and a countersignature's signingTime.
//
// Read: UTCTime (tag 0x17) "YYMMDDHHMMSSZ", the year 50..99 taken as
// 1950..1999 and 00..49 as 2000..2049; GeneralizedTime (tag 0x18)
// "YYYYMMDDHHMMSSZ" with an optional fraction of a second after a '.'
// (RFC 3161 tokens carry one; it is dropped). Every field must be digits
// and in range, the day must exist in its month, and the time must end in
// 'Z': local times and offsets are refused, since no reading of them is
// the one the signer meant.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sign/pkcs7/der_reader.h"

// The element as Unix seconds; false (nothing written) for any other tag
// or a value that does not read as above.
bool ReadDerTime(const DerElement& element, int64_t* pnSeconds);

// Seconds since 1970 of a UTC date and time whose fields are in range.
int64_t UnixSecondsOf(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond);

// "YYYY-MM-DD HH:MM:SS" for Unix seconds (years 0..9999), into at least
// 20 bytes, zero-terminated; false (an empty string) outside that range.
constexpr uint32_t DER_TIME_TEXT_CHARS = 20;
bool FormatUtcTime(int64_t nSeconds, char* pszOut, uint32_t cchOut);

// The inverse: exactly "YYYY-MM-DD HH:MM:SS" (cch characters, no zone, read
// as UTC), each field in range and the day existing in its month; false
// (nothing written) for any other text.
bool ReadUtcTimeText(const char* psz, size_t cch, int64_t* pnSeconds);
