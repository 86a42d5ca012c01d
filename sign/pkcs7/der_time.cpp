/*
 * Converts between DER time elements, "YYYY-MM-DD HH:MM:SS" text and seconds since 1970 by integer
 * arithmetic alone, without the C library's calendar or the local time zone. Both readers check
 * the layout, cut out the fields with ReadDigits and pass them to SecondsOfFields, which checks
 * the ranges and writes the result only on success. FormatUtcTime runs the same day arithmetic
 * backwards. Nothing is kept between calls.
 */
#include "sign/pkcs7/der_time.h"

#include <cstdio>

namespace {

bool IsLeapYear(int64_t nYear) { return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0; }

// The table is indexed by nMonth - 1, so the month must already lie in 1..12; SecondsOfFields
// tests that before it calls.
int DaysInMonth(int nYear, int nMonth) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return nMonth == 2 && IsLeapYear(nYear) ? 29 : kDays[nMonth - 1];
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t nYear, int nMonth, int nDay) {
  // Years are counted from March, which puts the leap day last: January and February belong to the
  // year before.
  nYear -= nMonth <= 2;
  // Division truncates towards zero, hence the - 399: January of year 0 becomes year -1, and -400
  // / 400 gives era -1, not 0.
  const int64_t nEra = (nYear >= 0 ? nYear : nYear - 399) / 400;
  const int64_t nYearOfEra = nYear - nEra * 400;
  // March is month 0 here, and (153 * m + 2) / 5 is the number of days before month m: 31 for
  // April (m = 1), 61 for May.
  const int64_t nDayOfYear = (153 * (nMonth + (nMonth > 2 ? -3 : 9)) + 2) / 5 + nDay - 1;
  const int64_t nDayOfEra = nYearOfEra * 365 + nYearOfEra / 4 - nYearOfEra / 100 + nDayOfYear;
  // An era of 400 years has 146097 days. 1970-01-01 is era 4, day 135080, so 584388 + 135080 -
  // 719468 = 0.
  return nEra * 146097 + nDayOfEra - 719468;
}

// cch decimal digits at pb, or -1 when one is not a digit.
int ReadDigits(const uint8_t* pb, uint32_t cch) {
  int nValue = 0;
  for (uint32_t i = 0; i < cch; ++i) {
    if (pb[i] < '0' || pb[i] > '9') return -1;
    nValue = nValue * 10 + (pb[i] - '0');
  }
  return nValue;
}

// Seconds of date and time fields, false when one is out of range or the
// day does not exist in its month.
bool SecondsOfFields(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond,
                     int64_t* pnSeconds) {
  // A -1 from ReadDigits is below every lower bound here, so callers need not test each field for
  // it.
  if (nYear < 0 || nMonth < 1 || nMonth > 12 || nDay < 1 || nHour < 0 || nHour > 23 ||
      nMinute < 0 || nMinute > 59 || nSecond < 0 || nSecond > 59)
    return false;
  if (nDay > DaysInMonth(nYear, nMonth)) return false;
  *pnSeconds = UnixSecondsOf(nYear, nMonth, nDay, nHour, nMinute, nSecond);
  return true;
}

}  // namespace

int64_t UnixSecondsOf(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond) {
  return DaysFromCivil(nYear, nMonth, nDay) * 86400 + nHour * 3600 + nMinute * 60 + nSecond;
}

bool ReadDerTime(const DerElement& element, int64_t* pnSeconds) {
  const uint8_t* pb = element.pbContent;
  uint32_t cb = element.cbContent;
  if (pb == nullptr) return false;
  int nYear = 0;
  uint32_t cbYear = 0;
  if (element.bTag == DER_TAG_UTC_TIME) {
    if (cb != 13) return false;
    cbYear = 2;
    nYear = ReadDigits(pb, 2);
    // Tested before the century is added: -1 + 2000 would pass as 1999.
    if (nYear < 0) return false;
    nYear += nYear >= 50 ? 1900 : 2000;
  } else if (element.bTag == DER_TAG_GENERALIZED_TIME) {
    // Four year digits, ten more and 'Z' make 15 bytes; fewer would let the fixed reads below run
    // past the content.
    if (cb < 15) return false;
    cbYear = 4;
    nYear = ReadDigits(pb, 4);
  } else {
    return false;
  }
  // MMDDHHMMSS after the year, then an optional fraction, then 'Z' last.
  const uint8_t* pbRest = pb + cbYear;
  const int nMonth = ReadDigits(pbRest, 2);
  const int nDay = ReadDigits(pbRest + 2, 2);
  const int nHour = ReadDigits(pbRest + 4, 2);
  const int nMinute = ReadDigits(pbRest + 6, 2);
  const int nSecond = ReadDigits(pbRest + 8, 2);
  uint32_t cbUsed = cbYear + 10;
  if (element.bTag == DER_TAG_GENERALIZED_TIME && cbUsed < cb && pb[cbUsed] == '.') {
    ++cbUsed;
    const uint32_t cbFractionStart = cbUsed;
    while (cbUsed < cb && pb[cbUsed] >= '0' && pb[cbUsed] <= '9') ++cbUsed;
    if (cbUsed == cbFractionStart) return false;
  }
  // The length is compared first, so pb[cbUsed] is read only when it is the last byte; a fraction
  // that runs to the end without 'Z' stops there.
  if (cbUsed + 1 != cb || pb[cbUsed] != 'Z') return false;
  return SecondsOfFields(nYear, nMonth, nDay, nHour, nMinute, nSecond, pnSeconds);
}

bool ReadUtcTimeText(const char* psz, size_t cch, int64_t* pnSeconds) {
  // The separators of "YYYY-MM-DD HH:MM:SS" by position; every other
  // character is a digit.
  static constexpr char kForm[] = "0000-00-00 00:00:00";
  if (psz == nullptr || cch != sizeof kForm - 1) return false;
  for (size_t i = 0; i < cch; ++i) {
    const bool bDigit = psz[i] >= '0' && psz[i] <= '9';
    if (kForm[i] == '0' ? !bDigit : psz[i] != kForm[i]) return false;
  }
  const uint8_t* pb = reinterpret_cast<const uint8_t*>(psz);
  return SecondsOfFields(ReadDigits(pb, 4), ReadDigits(pb + 5, 2), ReadDigits(pb + 8, 2),
                         ReadDigits(pb + 11, 2), ReadDigits(pb + 14, 2), ReadDigits(pb + 17, 2),
                         pnSeconds);
}

bool FormatUtcTime(int64_t nSeconds, char* pszOut, uint32_t cchOut) {
  if (pszOut == nullptr || cchOut == 0) return false;
  // Emptied before the other checks, so a refused call leaves an empty string in any buffer of at
  // least one byte.
  pszOut[0] = '\0';
  if (cchOut < DER_TIME_TEXT_CHARS) return false;
  // 0000-01-01 and 9999-12-31 23:59:59 bound what four digits can show.
  constexpr int64_t kFirst = -62167219200;
  constexpr int64_t kLast = 253402300799;
  if (nSeconds < kFirst || nSeconds > kLast) return false;
  int64_t nDays = nSeconds / 86400;
  int64_t nSecondOfDay = nSeconds % 86400;
  // Turns the truncated quotient into a floor: -1 gives day 0, second -1, which becomes day -1,
  // second 86399 (1969-12-31 23:59:59).
  if (nSecondOfDay < 0) {
    nSecondOfDay += 86400;
    --nDays;
  }
  // The inverse of DaysFromCivil.
  nDays += 719468;
  const int64_t nEra = (nDays >= 0 ? nDays : nDays - 146096) / 146097;
  const int64_t nDayOfEra = nDays - nEra * 146097;
  // Takes out the leap days before dividing by 365. On the era's last day, 146096 - 100 + 4 - 1 =
  // 145999 gives year 399, where a plain division would give 400.
  const int64_t nYearOfEra =
      (nDayOfEra - nDayOfEra / 1460 + nDayOfEra / 36524 - nDayOfEra / 146096) / 365;
  const int64_t nDayOfYear = nDayOfEra - (365 * nYearOfEra + nYearOfEra / 4 - nYearOfEra / 100);
  const int64_t nMp = (5 * nDayOfYear + 2) / 153;
  const int nDay = static_cast<int>(nDayOfYear - (153 * nMp + 2) / 5 + 1);
  const int nMonth = static_cast<int>(nMp < 10 ? nMp + 3 : nMp - 9);
  // January and February were counted with the year before, so they get their year back here.
  const int nYear = static_cast<int>(nYearOfEra + nEra * 400 + (nMonth <= 2));
  std::snprintf(pszOut, cchOut, "%04d-%02d-%02d %02d:%02d:%02d", nYear, nMonth, nDay,
                static_cast<int>(nSecondOfDay / 3600), static_cast<int>(nSecondOfDay / 60 % 60),
                static_cast<int>(nSecondOfDay % 60));
  return true;
}
