// Binding script values to statement parameters by their type.
#include "libs/db/param_item.h"

#include <cstring>

#include "common/contracts/vybase.h"
#include "common/script_exception.h"
#include "common/value_rules.h"
#include "platform/calendar.h"

namespace {

// Blob sizes up to each limit, inclusive, take that blob type.
enum_field_types BlobType(int32_t size) {
  if (size <= 255) return MYSQL_TYPE_TINY_BLOB;
  if (size <= 65536) return MYSQL_TYPE_BLOB;
  if (size <= 16777216) return MYSQL_TYPE_MEDIUM_BLOB;
  return MYSQL_TYPE_LONG_BLOB;
}

// The largest hour of MariaDB's TIME; its range is -838:59:59 to 838:59:59.
constexpr int32_t kMostTimeHours = 838;

// A part outside its column's field is stored by the server as a zero date with only a
// warning (and the client sends the year in two bytes, the other parts in one), so such a
// date is refused instead. Zero months and days stay allowed, as the server allows them.
bool DatePartsFit(const int32_t (&parts)[6]) {
  static constexpr int32_t kHighest[6] = {9999, 12, 31, 23, 59, 59};
  for (int i = 0; i < 6; ++i) {
    if (parts[i] < 0 || parts[i] > kHighest[i]) return false;
  }
  return true;
}

// An impossible day (2023-02-29) is refused by a strict server and stored as a zero date by
// any other, so it is refused here whatever the connection's mode. As on the server, a zero
// month or day is not checked, and the year 0 has no leap day.
bool IsCalendarDay(int32_t year, int32_t month, int32_t day) {
  if (month == 0) return true;
  const int days = year == 0 && month == 2 ? 28 : platform::DaysInMonth(year, month);
  return day <= days;
}

}  // namespace

param_item::param_item(const _vm_data& value) {
  bind_.length = &length_;
  bind_.is_null = &isNull_;
  BindValue(value);
}

void param_item::BindValue(const _vm_data& value) {
  held_ = value;
  switch (held_.type) {
    case VT_CHAR:
    case VT_BOOL:
      bind_.buffer_type = MYSQL_TYPE_TINY;
      bind_.buffer = &held_.raw;  // the first byte on this little-endian machine
      return;
    case VT_INT:
      bind_.buffer_type = MYSQL_TYPE_LONG;
      bind_.buffer = &held_.i;
      return;
    case VT_LONG:
      bind_.buffer_type = MYSQL_TYPE_LONGLONG;
      bind_.buffer = &held_.l;
      return;
    case VT_DOUBLE:
      bind_.buffer_type = MYSQL_TYPE_DOUBLE;
      bind_.buffer = &held_.d;
      return;
    case VT_STRING:
      BindText(TextOf(held_.s));
      return;
    case VT_OBJECT:
      if (!held_.o) {
        bind_.buffer_type = MYSQL_TYPE_TINY;
        bind_.buffer = &zero_;
        isNull_ = 1;
        return;
      }
      if (BindBaseObject(held_.o)) return;
      text_ = ValueText(held_);
      BindText(text_.c_str());
      return;
    default:
      ThrowError("internal error:wrong datatype");
  }
}

void param_item::BindText(const char* text) {
  bind_.buffer_type = MYSQL_TYPE_VAR_STRING;
  bind_.buffer = const_cast<char*>(text);
  length_ = std::strlen(text);
  bind_.buffer_length = length_;
}

void param_item::BindDate(enum_field_types type, enum_mysql_timestamp_type kind, const int32_t (&parts)[6]) {
  if (!DatePartsFit(parts) || !IsCalendarDay(parts[0], parts[1], parts[2])) {
    if (kind == MYSQL_TIMESTAMP_DATE) ThrowErrorF("date %04d-%02d-%02d out of range", parts[0], parts[1], parts[2]);
    ThrowErrorF("datetime %04d-%02d-%02d %02d:%02d:%02d out of range", parts[0], parts[1], parts[2], parts[3],
                parts[4], parts[5]);
  }
  time_.year = static_cast<unsigned int>(parts[0]);
  time_.month = static_cast<unsigned int>(parts[1]);
  time_.day = static_cast<unsigned int>(parts[2]);
  time_.hour = static_cast<unsigned int>(parts[3]);
  time_.minute = static_cast<unsigned int>(parts[4]);
  time_.second = static_cast<unsigned int>(parts[5]);
  time_.time_type = kind;
  bind_.buffer_type = type;
  bind_.buffer = &time_;
}

void param_item::BindTimeOfDay(int32_t hour, int32_t minute, int32_t second) {
  // The sign is the hour's, as in the time's text form: -1:30:00 is an hour and a half back.
  if (hour < -kMostTimeHours || hour > kMostTimeHours || minute < 0 || minute > 59 || second < 0 || second > 59) {
    ThrowErrorF("time %02d:%02d:%02d out of range -838:59:59 to 838:59:59", hour, minute, second);
  }
  const unsigned int hours = static_cast<unsigned int>(hour < 0 ? -hour : hour);
  // The client sends the hour of the day in one byte; whole days go apart.
  time_.neg = hour < 0;
  time_.day = hours / 24;
  time_.hour = hours % 24;
  time_.minute = static_cast<unsigned int>(minute);
  time_.second = static_cast<unsigned int>(second);
  time_.time_type = MYSQL_TIMESTAMP_TIME;
  bind_.buffer_type = MYSQL_TYPE_TIME;
  bind_.buffer = &time_;
}

bool param_item::BindBaseObject(IScriptObject* object) {
  if (auto* date = ContractOf<IDate>(object)) {
    BindDate(MYSQL_TYPE_DATE, MYSQL_TIMESTAMP_DATE, {date->GetYear(), date->GetMonth(), date->GetDay(), 0, 0, 0});
    return true;
  }
  if (auto* time = ContractOf<ITime>(object)) {
    BindTimeOfDay(time->GetHour(), time->GetMinute(), time->GetSecond());
    return true;
  }
  if (auto* when = ContractOf<IDateTime>(object)) {
    BindDate(MYSQL_TYPE_DATETIME, MYSQL_TIMESTAMP_DATETIME,
             {when->GetYear(), when->GetMonth(), when->GetDay(), when->GetHour(), when->GetMinute(),
              when->GetSecond()});
    return true;
  }
  if (auto* stream = ContractOf<IMemoryStream>(object)) {
    const int32_t size = stream->GetSize() > 0 ? stream->GetSize() : 0;
    bind_.buffer_type = BlobType(size);
    bind_.buffer = size > 0 && stream->GetData() ? static_cast<void*>(stream->GetData()) : &zero_;
    length_ = static_cast<unsigned long>(size);
    bind_.buffer_length = length_;
    return true;
  }
  return false;
}
