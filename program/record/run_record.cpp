/*
 * Ties the output of a scan to one machine and one start time, and fixes the timestamp form used
 * for that. BeginRunRecord reads host and clock at the moment it is called, so it belongs at the
 * start of a run; RunRecordFields later joins that record with the exit status as JSON text.
 * FormatIsoUtc and ParseIsoUtc share one twenty-character layout and have to change together.
 */
#include "program/record/run_record.h"

#include <cstdio>

#include "common/json_text.h"
#include "common/version.h"
#include "platform/host_name.h"
#include "program/record/record_format.h"

namespace {

// Reads cDigits decimal digits at text[nAt]; false when one is not a digit.
bool ReadDigits(std::u16string_view text, size_t nAt, size_t cDigits, int* pn) {
  // No bounds check here: the caller has already checked the length of text.
  int n = 0;
  for (size_t i = nAt; i < nAt + cDigits; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    n = n * 10 + (text[i] - u'0');
  }
  *pn = n;
  return true;
}

int DaysInMonth(int nYear, int nMonth) {
  static const int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Century years leap only when divisible by 400: 2000 has a February 29, 1900 has none. nMonth
  // must already be 1 to 12, as it indexes DAYS.
  bool bLeap = (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0;
  return nMonth == 2 && bLeap ? 29 : DAYS[nMonth - 1];
}

}  // namespace

RunRecord BeginRunRecord() { return RunRecord{GetHostName(), GetUtcDateTime()}; }

std::string RunRecordFields(const RunRecord& record, int nExitStatus) {
  return RecordMember(RECORD_FIELD_HOST, JsonString(record.strHost)) +
         RecordMember(RECORD_FIELD_STARTED, JsonString(FormatIsoUtc(record.started))) +
         RecordMember(RECORD_FIELD_VERSION, JsonString(u"" TV_VERSION_STRING)) +
         RecordMember(RECORD_FIELD_EXIT, std::to_string(nExitStatus));
}

String16 FormatIsoUtc(const DateTime& utc) {
  char sz[32];
  std::snprintf(sz, sizeof sz, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.nYear, utc.nMonth, utc.nDay, utc.nHour,
                utc.nMinute, utc.nSecond);
  return Utf8ToString16(sz);
}

bool ParseIsoUtc(std::u16string_view text, DateTime* pUtc) {
  // The length is tested first, which makes the fixed indexes here and in ReadDigits valid.
  if (text.size() != 20 || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':' ||
      text[16] != u':' || text[19] != u'Z') {
    return false;
  }
  // Filled locally, so *pUtc keeps its value when parsing fails.
  DateTime t{};
  if (!ReadDigits(text, 0, 4, &t.nYear) || !ReadDigits(text, 5, 2, &t.nMonth) ||
      !ReadDigits(text, 8, 2, &t.nDay) || !ReadDigits(text, 11, 2, &t.nHour) ||
      !ReadDigits(text, 14, 2, &t.nMinute) || !ReadDigits(text, 17, 2, &t.nSecond)) {
    return false;
  }
  // A leap second (:60) is a time UTC can show.
  if (t.nMonth < 1 || t.nMonth > 12 || t.nDay < 1 || t.nDay > DaysInMonth(t.nYear, t.nMonth) || t.nHour > 23 ||
      t.nMinute > 59 || t.nSecond > 60) {
    return false;
  }
  *pUtc = t;
  return true;
}
