/*
 * Writes and reads HTTP dates in UTC and turns a date that was read into seconds since 1970.
 * ParseHttpDate only splits the text at spaces and reads numbers, and leaves every range check to
 * HttpDateToSeconds. FormatHttpDate writes the 1970 epoch text for a time gmtime_r cannot convert
 * or whose year does not fit in four digits.
 */
#include "server/http_date.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/calendar.h"

namespace {

const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Leading digits after optional spaces and a sign; none read as 0.
int32_t ReadNumber(const char* text) {
  // strtol skips leading spaces and takes a sign; the clamp keeps a long value intact when it is
  // narrowed to int32_t.
  long value = std::strtol(text, nullptr, 10);
  if (value > 99999) return 99999;
  if (value < -99999) return -99999;
  return static_cast<int32_t>(value);
}

// Two characters of the text as a number (the text may end earlier).
int32_t ReadTwo(const char* text) {
  // The second byte is read only when the first is not the terminator, so a text that ends after
  // one character is never read past its end.
  char digits[3] = {text[0], text[0] != 0 ? text[1] : '\0', '\0'};
  return ReadNumber(digits);
}

// Days from 1970-01-01 to the date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  // Years are counted from March so that the leap day falls last; for example, 2014-02-01 is day
  // 337 of the year 2013 that begins in March.
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // For example, 1970-01-01 gives year 1969, era 4, yearOfEra 369, dayOfYear 306 and dayOfEra
  // 135080; 4*146097 + 135080 is 719468, so the result is 0.
  return era * 146097 + dayOfEra - 719468;
}

}  // namespace

void FormatHttpDate(int64_t seconds, char* buffer) {
  time_t when = static_cast<time_t>(seconds);
  struct tm parts {};
  if (gmtime_r(&when, &parts) == nullptr || parts.tm_year + 1900 < 0 || parts.tm_year + 1900 > 9999) {
    std::strcpy(buffer, "Thu, 01 Jan 1970 00:00:00 GMT");
    return;
  }
  // The fields of a valid date always give 29 characters.
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[parts.tm_wday],
                parts.tm_mday, kMonths[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour,
                parts.tm_min, parts.tm_sec);
  std::memcpy(buffer, text, kHttpDateSize - 1);
  buffer[kHttpDateSize - 1] = 0;
}

bool ParseHttpDate(const char* text, HttpDate* date) {
  // Texts that are too short are refused before any space is looked for.
  if (text == nullptr || std::strlen(text) < 39) return false;
  const char* first = std::strchr(text, ' ');
  if (first == nullptr || std::strlen(first) < 3) return false;
  date->day = ReadTwo(first + 1);
  const char* second = std::strchr(first + 2, ' ');
  if (second == nullptr) return false;
  date->month = 0;
  for (int i = 0; i < 12; ++i) {
    if (std::strncmp(second + 1, kMonths[i], 3) == 0) {
      date->month = i + 1;
      break;
    }
  }
  if (date->month == 0) return false;
  const char* third = std::strchr(second + 3, ' ');
  if (third == nullptr) return false;
  const char* fourth = std::strchr(third + 1, ' ');
  if (fourth == nullptr) return false;
  date->year = ReadNumber(third + 1);
  const size_t rest = std::strlen(fourth);
  date->hour = rest > 1 ? ReadTwo(fourth + 1) : 0;
  date->minute = rest > 4 ? ReadTwo(fourth + 4) : 0;
  date->second = rest > 7 ? ReadTwo(fourth + 7) : 0;
  return true;
}

bool HttpDateToSeconds(const HttpDate& date, int64_t* seconds) {
  if (date.year < 1 || date.year > 9999 || date.month < 1 || date.month > 12) return false;
  if (date.day < 1 || date.day > platform::DaysInMonth(date.year, date.month)) return false;
  if (date.hour < 0 || date.hour > 23 || date.minute < 0 || date.minute > 59 || date.second < 0 ||
      date.second > 59) {
    return false;
  }
  *seconds = DaysFromCivil(date.year, date.month, date.day) * 86400 + date.hour * 3600 +
             date.minute * 60 + date.second;
  return true;
}
