// Parts of dates and times: reading them from text, comparing them, and the
// current local date and time.
#pragma once

#include <cstdint>

#include "common/sstring.h"

namespace calendar {

// Year, month, day from "y-m-d" or "y/m/d"; every part the text does not reach is 0.
void ParseDate(const sstring& text, int32_t* ymd);
// Hour, minute, second from "h:m:s"; a time less than an hour below zero ("-00:30:00") fails.
void ParseTime(const sstring& text, int32_t* hms);
// A time's sign is its hour's, so an hour of 0 written below zero ("-00") with minutes or
// seconds cannot be held: fails instead of giving the time above zero.
void RequireSignKept(const char* hourText, const int32_t* hms);
// The six parts from "y-m-d h:m:s"; the day is read only when a space follows it.
void ParseDateTime(const sstring& text, int32_t* parts);

// -1, 0 or 1: the first part that differs decides.
int CompareParts(const int32_t* a, const int32_t* b, int count);
// The int result of a comparison operator (codes "<" to "<>") for a comparison c.
int32_t ComparisonResult(int32_t op, int c);

// Year, month, day, hour, minute, second of the local time, read back through its
// OLE date; -1 for a part that cannot be had.
void CurrentParts(int32_t* parts);

}  // namespace calendar
