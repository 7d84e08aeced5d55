// Date: year, month and day.
#pragma once

#include "libs/base/calendar_object.h"
#include "common/contracts/vybase.h"

// A date held in parts_ as year, month and day; the base is given this class itself, and the
// static members here supply its type name, how text is read into parts, how parts are written as
// text and how another date's parts are read.
class IDateImpl final : public CalendarObject<IDateImpl, IDate, 3> {
 public:
  static constexpr const char* kTypeName = "Date";
  static constexpr const char* kNotInstanced = "non instanced date object";
  static constexpr int kFirstClockPart = 0;
  static void Parse(const sstring& text, int32_t* parts) { calendar::ParseDate(text, parts); }
  // Zero-padded so the text reads back through Parse: {2024, 5, 7} gives "2024-05-07", from which
  // ParseDate reads 2024, 5 and 7.
  static sstring Format(const int32_t* p) {
    return sstring::FromFormat("%04d-%02d-%02d", p[0], p[1], p[2]);
  }
  static void ReadParts(IDate* other, int32_t* parts);

  // The object is not created unless asked for.
  explicit IDateImpl(bool created = false) : CalendarObject(created) {}

  _vm_data* GetProp(_vm_data* out, const char* name) override;
  void SetProp(const char* name, _vm_data value) override;

  void SetYear(int32_t year) override { parts_[0] = year; }
  void SetMonth(int32_t month) override { parts_[1] = month; }
  void SetDay(int32_t day) override { parts_[2] = day; }
  int32_t GetYear() override { return parts_[0]; }
  int32_t GetMonth() override { return parts_[1]; }
  int32_t GetDay() override { return parts_[2]; }
};
