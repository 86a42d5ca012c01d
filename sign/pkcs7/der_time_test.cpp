/*
 * Checks the time readers and the formatter against each other and against fixed values. One table
 * of DER values, readable and refused, drives ReadDerTime row by row; its readable rows then go
 * through FormatUtcTime and back through both readers. Separate tests cover mistyped text and the
 * limits of the formatter. Where a refusal must write nothing, the output starts at 12345 and has
 * to keep that value.
 */
#include "sign/pkcs7/der_time.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

namespace {

struct TimeRow {
  // Also becomes the suffix of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* szName;
  uint8_t bTag;
  const char* szText;
  bool bReads;
  int64_t nSeconds;  // expected when bReads (values from Python's calendar.timegm)
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name on a failure instead
// of the raw bytes of the struct.
void PrintTo(const TimeRow& row, std::ostream* os) { *os << row.szName; }

constexpr uint8_t UTC = DER_TAG_UTC_TIME;
constexpr uint8_t GEN = DER_TAG_GENERALIZED_TIME;

// The refused rows fail at different steps, so each keeps one check covered: utc_no_z has the
// right 13 bytes and fails only at the last one, utc_offset already fails on its length, and
// utc_april_31 has good digits but no such day. The 0 in a refused row is never compared.
const TimeRow kTimeRows[] = {
    {"utc_epoch", UTC, "700101000000Z", true, 0},
    {"utc_50_is_1950", UTC, "500101000000Z", true, -631152000},
    {"utc_49_is_2049", UTC, "491231235959Z", true, 2524607999},
    {"utc_99_is_1999", UTC, "991231235959Z", true, 946684799},
    {"utc_leap_day_2000", UTC, "000229120000Z", true, 951825600},
    {"utc_leap_day_2024", UTC, "240229235959Z", true, 1709251199},
    {"utc_past_2038", UTC, "380119031408Z", true, 2147483648},
    {"gen_plain", GEN, "20100615083005Z", true, 1276590605},
    {"gen_fraction_dropped", GEN, "20100615083005.999Z", true, 1276590605},
    {"gen_2100_not_leap_march", GEN, "21000301000000Z", true, 4107542400},
    {"gen_1601", GEN, "16010101000000Z", true, -11644473600},
    {"gen_9999", GEN, "99991231235959Z", true, 253402300799},
    {"utc_no_z", UTC, "700101000000+", false, 0},
    {"utc_offset", UTC, "700101000000+0100", false, 0},
    {"utc_without_seconds", UTC, "7001010000Z", false, 0},
    {"utc_one_short", UTC, "70010100000Z", false, 0},
    {"utc_letter_in_digits", UTC, "70010100A000Z", false, 0},
    {"utc_month_13", UTC, "701301000000Z", false, 0},
    {"utc_month_0", UTC, "700001000000Z", false, 0},
    {"utc_day_0", UTC, "700100000000Z", false, 0},
    {"utc_feb_29_not_leap", UTC, "230229000000Z", false, 0},
    {"gen_feb_29_1900", GEN, "19000229000000Z", false, 0},
    {"utc_april_31", UTC, "700431000000Z", false, 0},
    {"utc_hour_24", UTC, "700101240000Z", false, 0},
    {"utc_minute_60", UTC, "700101006000Z", false, 0},
    {"utc_second_60", UTC, "700101000060Z", false, 0},
    {"gen_empty_fraction", GEN, "20100615083005.Z", false, 0},
    {"gen_comma_fraction", GEN, "20100615083005,5Z", false, 0},
    {"gen_local_time", GEN, "20100615083005", false, 0},
    {"gen_trailing_byte", GEN, "20100615083005Z0", false, 0},
    {"gen_two_digit_year", GEN, "100615083005Z", false, 0},
    {"utc_four_digit_year", UTC, "20100615083005Z", false, 0},
    {"utc_fraction", UTC, "700101000000.5Z", false, 0},
    {"empty", GEN, "", false, 0},
    {"other_tag", 0x13, "700101000000Z", false, 0},
};

class DerTimeRead : public testing::TestWithParam<TimeRow> {};

TEST_P(DerTimeRead, ReadsOrRefuses) {
  const TimeRow& row = GetParam();
  // The value sits at the end of a buffer, so a read past it shows under ASan.
  const size_t cb = std::strlen(row.szText);
  std::string text(row.szText, cb);
  DerElement element;
  element.bTag = row.bTag;
  element.pbContent = reinterpret_cast<const uint8_t*>(text.data());
  element.cbContent = static_cast<uint32_t>(cb);
  // A value that no row expects, so a write on a refused row shows up below.
  int64_t nSeconds = 12345;
  EXPECT_EQ(ReadDerTime(element, &nSeconds), row.bReads);
  EXPECT_EQ(nSeconds, row.bReads ? row.nSeconds : 12345);
}

INSTANTIATE_TEST_SUITE_P(Forms, DerTimeRead, testing::ValuesIn(kTimeRows),
                         [](const auto& row) { return std::string(row.param.szName); });

// Also covers UTCTime rows, since the formatted text has a four-digit year and is read back as
// GeneralizedTime. The fraction row returns as whole seconds.
TEST(DerTimeFormat, RoundTripsEveryReadableRow) {
  for (const TimeRow& row : kTimeRows) {
    if (!row.bReads) continue;
    // Exactly the smallest size FormatUtcTime accepts: 19 characters and the terminator.
    char szText[DER_TIME_TEXT_CHARS];
    ASSERT_TRUE(FormatUtcTime(row.nSeconds, szText, sizeof szText)) << row.szName;
    // Back through the reader: "YYYY-MM-DD HH:MM:SS" -> "YYYYMMDDHHMMSSZ".
    std::string digits;
    // Dropping the separators leaves 14 digits, and the 'Z' added below makes the 15 bytes that a
    // GeneralizedTime needs at least.
    for (const char* p = szText; *p != '\0'; ++p) {
      if (*p >= '0' && *p <= '9') digits += *p;
    }
    digits += 'Z';
    DerElement element;
    element.bTag = GEN;
    element.pbContent = reinterpret_cast<const uint8_t*>(digits.data());
    element.cbContent = static_cast<uint32_t>(digits.size());
    int64_t nSeconds = 0;
    ASSERT_TRUE(ReadDerTime(element, &nSeconds)) << row.szName << ": " << szText;
    EXPECT_EQ(nSeconds, row.nSeconds) << row.szName;
    // And the text form read back as it was written.
    nSeconds = 0;
    ASSERT_TRUE(ReadUtcTimeText(szText, std::strlen(szText), &nSeconds)) << row.szName;
    EXPECT_EQ(nSeconds, row.nSeconds) << row.szName;
  }
}

// What a user may mistype for "YYYY-MM-DD HH:MM:SS": each is refused whole.
TEST(DerTimeText, RefusesEveryOtherForm) {
  // Some entries stop at the length (the 18 characters of "2026-1-18 01:02:03"), some at the
  // layout ('/' where '-' belongs, or a sign in place of a digit), and others have a perfect
  // layout and fail only in the range checks (month 13, 02-29 in 2026).
  const char* const kBad[] = {
      "",                        // nothing
      "2026-12-18",              // date alone
      "2026-12-18 01:02",        // no seconds
      "2026-12-18T01:02:03",     // ISO 'T'
      "2026-12-18 01:02:03Z",    // a zone letter
      "2026-12-18 01:02:03 ",    // trailing space
      " 2026-12-18 01:02:03",    // leading space
      "2026/12/18 01:02:03",     // other separators
      "26-12-18 01:02:03",       // two-digit year
      "2026-1-18 01:02:03",      // one-digit month
      "2026-13-18 01:02:03",     // month 13
      "2026-00-18 01:02:03",     // month 0
      "2026-02-29 01:02:03",     // no such day
      "2026-04-31 01:02:03",     // no such day
      "2026-12-18 24:00:00",     // hour 24
      "2026-12-18 01:60:03",     // minute 60
      "2026-12-18 01:02:60",     // leap second
      "2026-12-18 01:02:0x",     // not a digit
      "+026-12-18 01:02:03",     // a sign
  };
  for (const char* psz : kBad) {
    int64_t nSeconds = 12345;
    EXPECT_FALSE(ReadUtcTimeText(psz, std::strlen(psz), &nSeconds)) << '"' << psz << '"';
    EXPECT_EQ(nSeconds, 12345) << psz;
  }
  // The length is the caller's: the same text cut short is refused.
  const char szGood[] = "2024-02-29 23:59:59";
  int64_t nSeconds = 0;
  EXPECT_TRUE(ReadUtcTimeText(szGood, sizeof szGood - 1, &nSeconds));
  EXPECT_EQ(nSeconds, 1709251199);
  // Passes 18 characters: the terminator and the last digit are left out, although the digit is
  // still there in memory.
  EXPECT_FALSE(ReadUtcTimeText(szGood, sizeof szGood - 2, &nSeconds));
}

TEST(DerTimeFormat, KnownTextsAndRange) {
  char szText[DER_TIME_TEXT_CHARS];
  ASSERT_TRUE(FormatUtcTime(1276590605, szText, sizeof szText));
  EXPECT_STREQ(szText, "2010-06-15 08:30:05");
  // One second before the epoch needs the correction for negative remainders; without it the time
  // of day would be negative.
  ASSERT_TRUE(FormatUtcTime(-1, szText, sizeof szText));
  EXPECT_STREQ(szText, "1969-12-31 23:59:59");
  // One second past 9999-12-31 23:59:59, the last time that four year digits can show; the buffer,
  // which held the previous text, must come back empty.
  EXPECT_FALSE(FormatUtcTime(253402300800, szText, sizeof szText));
  EXPECT_STREQ(szText, "");
  // Zero is a valid time, so only the buffer size, one byte too small for the terminator, can
  // cause this refusal.
  EXPECT_FALSE(FormatUtcTime(0, szText, DER_TIME_TEXT_CHARS - 1));
}

}  // namespace
