// Wall-clock date and time to the second, in UTC or in local time.
#pragma once

struct DateTime {
  int nYear;
  int nMonth;
  int nDay;
  int nHour;
  int nMinute;
  int nSecond;
};

DateTime GetUtcDateTime();
DateTime GetLocalDateTime();
