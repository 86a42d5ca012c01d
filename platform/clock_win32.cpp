// Win32 implementation of clock.h.
#include "platform/clock.h"

#include "platform/win32_api.h"

namespace {

DateTime FromSystemTime(const SYSTEMTIME& st) {
  // SYSTEMTIME already holds the full year and a month from 1, so no offsets are needed; weekday
  // and milliseconds are dropped.
  return DateTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

}  // namespace

DateTime GetUtcDateTime() {
  SYSTEMTIME st;
  GetSystemTime(&st);
  return FromSystemTime(st);
}

DateTime GetLocalDateTime() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  return FromSystemTime(st);
}
