// DateTime: the six parts, year to second, with its Date and Time as properties.
#pragma once

#include "libs/base/calendar_object.h"
#include "common/contracts/vybase.h"

// Six parts in parts_: 0 to 2 the date and 3 to 5 the time, the order that Format writes,
// ParseDateTime fills and the getters and setters use.
class IDateTimeImpl final : public CalendarObject<IDateTimeImpl, IDateTime, 6> {
 public:
  static constexpr const char* kTypeName = "DateTime";
  static constexpr const char* kNotInstanced = "non instanced datetime object";
  static constexpr int kFirstClockPart = 0;
  static void Parse(const sstring& text, int32_t* parts) { calendar::ParseDateTime(text, parts); }
  static sstring Format(const int32_t* p) {
    // {2024, 5, 7, 9, 3, 0} gives "2024-05-07 09:03:00"; the space after the day is what
    // ParseDateTime needs before it will read the day and the time back.
    return sstring::FromFormat("%04d-%02d-%02d %02d:%02d:%02d", p[0], p[1], p[2], p[3], p[4], p[5]);
  }
  static void ReadParts(IDateTime* other, int32_t* parts);

  explicit IDateTimeImpl(bool created = false) : CalendarObject(created) {}

  _vm_data* GetProp(_vm_data* out, const char* name) override;
  // Every property write only checks that the object was created; name and value are ignored, so
  // the parts change only through the setters.
  void SetProp(const char*, _vm_data) override { RequireCreated(); }

  void SetYear(int32_t year) override { parts_[0] = year; }
  void SetMonth(int32_t month) override { parts_[1] = month; }
  void SetDay(int32_t day) override { parts_[2] = day; }
  void SetHour(int32_t hour) override { parts_[3] = hour; }
  void SetMinute(int32_t minute) override { parts_[4] = minute; }
  void SetSecond(int32_t second) override { parts_[5] = second; }
  int32_t GetYear() override { return parts_[0]; }
  int32_t GetMonth() override { return parts_[1]; }
  int32_t GetDay() override { return parts_[2]; }
  int32_t GetHour() override { return parts_[3]; }
  int32_t GetMinute() override { return parts_[4]; }
  int32_t GetSecond() override { return parts_[5]; }
};
