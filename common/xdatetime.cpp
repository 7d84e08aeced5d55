/*
 * Holds a date as an OLE Automation date. The setters convert a platform SystemTime through
 * SetFrom, and the part getters convert back through Part. Each getter gives -1 once a conversion
 * has failed.
 */
#include "common/xdatetime.h"

void XDateTime::SetFrom(const platform::SystemTime& time) {
  double date = 0.0;
  if (platform::SystemTimeToOleDate(time, &date)) {
    date_ = date;
    status_ = 0;
  } else {
    // A failed conversion keeps the previous date and only marks status 1.
    status_ = 1;
  }
  // set_ is set even when the conversion failed, and the cached text is dropped either way.
  set_ = 1;
  ReleaseText();
}

void XDateTime::FromParts(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                          int32_t second) {
  SetFrom(platform::SystemTime{year, month, day, hour, minute, second, 0, 0});
}

void XDateTime::Now() { SetFrom(platform::LocalNow()); }

int32_t XDateTime::Part(int platform::SystemTime::*field) const {
  platform::SystemTime time{};
  if (status_ != 0 || !platform::OleDateToSystemTime(date_, &time)) return -1;
  return time.*field;
}

int32_t XDateTime::GetYear() const { return Part(&platform::SystemTime::year); }
int32_t XDateTime::GetMonth() const { return Part(&platform::SystemTime::month); }
int32_t XDateTime::GetDay() const { return Part(&platform::SystemTime::day); }
int32_t XDateTime::GetHour() const { return Part(&platform::SystemTime::hour); }
int32_t XDateTime::GetMinute() const { return Part(&platform::SystemTime::minute); }
int32_t XDateTime::GetSecond() const { return Part(&platform::SystemTime::second); }
