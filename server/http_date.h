// Dates of HTTP headers: "Wed, 01 Jan 2014 08:05:09 GMT", always in UTC.
#pragma once

#include <cstdint>

constexpr int kHttpDateSize = 30;

// Seconds since 1970-01-01 00:00:00 UTC; the buffer holds at least kHttpDateSize bytes.
void FormatHttpDate(int64_t seconds, char* buffer);

struct HttpDate {
  int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// Reads If-Modified-Since values: only texts of at least 39 characters (a date followed
// by further parameters) are read. Month names match byte for byte.
bool ParseHttpDate(const char* text, HttpDate* date);
// Seconds since 1970 of a calendar date in UTC; false for a date that cannot exist.
bool HttpDateToSeconds(const HttpDate& date, int64_t* seconds);
