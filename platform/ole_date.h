// OLE Automation dates: days since 1899-12-30 as a double, the time of day as the fraction.
// Before 1899-12-30 the fraction still counts forwards: -1.25 is 1899-12-29 06:00.
#pragma once

namespace platform {

struct SystemTime {
  int year;
  int month;        // 1-12
  int day;          // 1-31
  int hour;
  int minute;
  int second;
  int millisecond;
  int dayOfWeek;    // 0 Sunday .. 6 Saturday; ignored when converting to a date
};

// False unless year 100-9999, month 1-12, the day exists in that month, hour 0-23,
// minute and second 0-59 and millisecond 0-999.
bool SystemTimeToOleDate(const SystemTime& time, double* date);
// Rounds to the nearest millisecond. False outside 100-01-01 .. 9999-12-31 and for NaN.
bool OleDateToSystemTime(double date, SystemTime* out);
// The machine's local time, to the millisecond.
SystemTime LocalNow();

}  // namespace platform
