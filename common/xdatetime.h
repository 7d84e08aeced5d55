// A date and time as an OLE Automation date, with a status marking a failed conversion.
#pragma once

#include <compare>
#include <cstdint>

#include "common/sstring.h"
#include "platform/ole_date.h"

class XDateTime {
 public:
  // Milliseconds 0. Status 1 (the date unchanged) when the parts form no valid date.
  void FromParts(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                 int32_t second);
  // The machine's local time, to the millisecond.
  void Now();
  void ReleaseText() { text_.Reset(); }

  // The parts read back from the date; -1 when it is invalid or cannot be converted.
  int32_t GetYear() const;
  int32_t GetMonth() const;
  int32_t GetDay() const;
  int32_t GetHour() const;
  int32_t GetMinute() const;
  int32_t GetSecond() const;

  double GetDate() const { return date_; }
  int32_t GetStatus() const { return status_; }
  bool IsSet() const { return set_ != 0; }
  // A text form cached by whoever made it; cleared whenever the value changes.
  const sstring& GetText() const { return text_; }
  void SetText(const sstring& text) { text_ = text; }

  // Dates compare through their values.
  std::partial_ordering operator<=>(const XDateTime& other) const { return date_ <=> other.date_; }
  bool operator==(const XDateTime& other) const { return date_ == other.date_; }

 private:
  void SetFrom(const platform::SystemTime& time);
  int32_t Part(int platform::SystemTime::*field) const;

  double date_ = 0.0;
  int32_t status_ = 0;
  uint8_t set_ = 0;
  sstring text_;
};
