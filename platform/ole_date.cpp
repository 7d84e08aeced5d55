/*
 * Converts between broken-down calendar times and OLE day numbers, and reads the local clock. Both
 * conversions pass through a day count from 1970-01-01, which the two civil-date helpers compute,
 * shifted by the OLE epoch offset. The time of day travels as whole milliseconds.
 * SystemTimeToOleDate validates every field first, and OleDateToSystemTime checks the range both
 * before and after rounding.
 */
#include "platform/ole_date.h"

#include <time.h>

#include <cmath>
#include <cstdint>

#include "platform/calendar.h"

namespace platform {
namespace {

constexpr int64_t kMsPerDay = 86400000;
// Days from 1970-01-01 to 1899-12-30.
constexpr int64_t kOleEpochFromUnix = -25569;
// 0100-01-01 and 9999-12-31 as OLE day numbers.
constexpr int64_t kFirstDay = -657434;
constexpr int64_t kLastDay = 2958465;

// Proleptic Gregorian day number relative to 1970-01-01 (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Counts years from March, so January and February belong to the previous year and a leap day
  // ends the year: 2000-02-29 becomes year 1999 with month index 11.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the day count from 0000-03-01 to 1970-01-01, so 1970-01-01 yields 0.
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int* year, int* month, int* day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = static_cast<int>(yoe + era * 400 + (m <= 2));
  *month = m;
  *day = d;
}

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

}  // namespace

bool SystemTimeToOleDate(const SystemTime& t, double* date) {
  if (!InRange(t.year, 100, 9999) || !InRange(t.month, 1, 12)) return false;
  if (!InRange(t.day, 1, DaysInMonth(t.year, t.month))) return false;
  if (!InRange(t.hour, 0, 23) || !InRange(t.minute, 0, 59) || !InRange(t.second, 0, 59)) return false;
  if (!InRange(t.millisecond, 0, 999)) return false;
  const int64_t days = DaysFromCivil(t.year, t.month, t.day) - kOleEpochFromUnix;
  const int64_t ms = ((t.hour * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond;
  const double fraction = static_cast<double>(ms) / kMsPerDay;
  *date = days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
  return true;
}

bool OleDateToSystemTime(double date, SystemTime* out) {
  // Refuses any value that would truncate outside the day range before the cast to int64: -657435
  // is refused, while -657434.9 truncates to -657434 and passes.
  if (std::isnan(date) || date <= kFirstDay - 1 || date >= kLastDay + 1) return false;
  const double whole = std::trunc(date);
  int64_t days = static_cast<int64_t>(whole);
  int64_t ms = std::llround(std::fabs(date - whole) * kMsPerDay);
  if (ms >= kMsPerDay) {  // rounded up to midnight: the next day in time order
    ms -= kMsPerDay;
    ++days;
  }
  // Rounding can carry 9999-12-31 23:59:59.9996 into day kLastDay+1, which is refused here.
  if (days < kFirstDay || days > kLastDay) return false;
  CivilFromDays(days + kOleEpochFromUnix, &out->year, &out->month, &out->day);
  out->hour = static_cast<int>(ms / 3600000);
  out->minute = static_cast<int>(ms / 60000 % 60);
  out->second = static_cast<int>(ms / 1000 % 60);
  out->millisecond = static_cast<int>(ms % 1000);
  // Day 0 (1899-12-30) was a Saturday.
  out->dayOfWeek = static_cast<int>(((days + 6) % 7 + 7) % 7);
  return true;
}

SystemTime LocalNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  SystemTime t{};
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec == 60 ? 59 : local.tm_sec;  // a leap second reads as its predecessor
  t.millisecond = static_cast<int>(now.tv_nsec / 1000000);
  t.dayOfWeek = local.tm_wday;
  return t;
}

}  // namespace platform
