// Time: hour, minute and second, reached only through its text form and ITime.
#pragma once

#include "libs/base/calendar_object.h"
#include "common/contracts/vybase.h"

// parts_ holds hour, minute and second at 0, 1 and 2, the order Parse, Format and ReadParts all
// use.
class ITimeImpl final : public CalendarObject<ITimeImpl, ITime, 3> {
 public:
  static constexpr const char* kTypeName = "Time";
  static constexpr const char* kNotInstanced = "non instanced time object";
  static constexpr int kFirstClockPart = 3;
  static void Parse(const sstring& text, int32_t* parts) { calendar::ParseTime(text, parts); }
  static sstring Format(const int32_t* p) {
    // Each part is written as stored, at least two digits: 7, 5, 0 gives "07:05:00", an hour of 25
    // gives "25".
    return sstring::FromFormat("%02d:%02d:%02d", p[0], p[1], p[2]);
  }
  // An hour given as text ("-00") loses its sign as an int, as in a parsed text.
  static void CheckGiven(const _vm_data* argv, const int32_t* hms) {
    if (argv[0].type == VT_STRING) calendar::RequireSignKept(ValueText(argv[0]).c_str(), hms);
  }
  static void ReadParts(ITime* other, int32_t* parts) {
    // Read through ITime's getters, so any ITime gives its parts, not only this class.
    parts[0] = other->GetHour();
    parts[1] = other->GetMinute();
    parts[2] = other->GetSecond();
  }

  explicit ITimeImpl(bool created = false) : CalendarObject(created) {}

  _vm_data* GetProp(_vm_data*, const char* name) override {
    // Checked first, so an object whose created flag is clear fails on that before its name is
    // looked at.
    RequireCreated();
    ThrowUnknownProperty(GetTypeName(), name);
  }
  void SetProp(const char*, _vm_data) override { RequireCreated(); }

  // Stored as given; nothing here checks a range.
  void SetHour(int32_t hour) override { parts_[0] = hour; }
  void SetMinute(int32_t minute) override { parts_[1] = minute; }
  void SetSecond(int32_t second) override { parts_[2] = second; }
  int32_t GetHour() override { return parts_[0]; }
  int32_t GetMinute() override { return parts_[1]; }
  int32_t GetSecond() override { return parts_[2]; }
};
