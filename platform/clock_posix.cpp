// POSIX implementation of clock.h.
#include "platform/clock.h"

#include <ctime>

namespace {

DateTime FromTm(const struct tm& t) {
  // tm_year counts from 1900 and tm_mon from 0: values of 100 and 0 become year 2000, month 1.
  return DateTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

}  // namespace

DateTime GetUtcDateTime() {
  time_t now = ::time(nullptr);
  struct tm t = {};
  ::gmtime_r(&now, &t);
  return FromTm(t);
}

DateTime GetLocalDateTime() {
  time_t now = ::time(nullptr);
  struct tm t = {};
  ::localtime_r(&now, &t);
  return FromTm(t);
}
