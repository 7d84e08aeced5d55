// Date and time texts and comparisons.
#include "libs/base/calendar_parts.h"

#include "common/script_exception.h"
#include "common/script_object.h"
#include "common/xdatetime.h"

namespace calendar {
namespace {

// The characters from `from` up to, not including, `to`, read as a number: for "2024-05-07",
// NumberIn(text, 0, 4) reads "2024".
int32_t NumberIn(const sstring& text, int from, int to) {
  return sstring::Left(text.c_str() + from, to - from).ToInt();
}

// The next date separator: "/" is looked for first, then "-".
int FindDateSeparator(const sstring& text, int start) {
  // A slash wins even where a dash comes earlier: in "2024-05/07" the first separator found is the
  // slash at 7.
  int at = text.Find("/", start);
  return at >= 0 ? at : text.Find("-", start);
}

void Zero(int32_t* parts, int count) {
  for (int i = 0; i < count; ++i) parts[i] = 0;
}

// Year and month into parts; the position of the second separator, or -1 when
// the text stops before it (the parts not reached stay 0).
int ReadYearAndMonth(const sstring& text, int32_t* parts) {
  int a = FindDateSeparator(text, 0);
  if (a < 0) return -1;
  parts[0] = NumberIn(text, 0, a);
  int b = FindDateSeparator(text, a + 1);
  if (b < 0) return -1;
  parts[1] = NumberIn(text, a + 1, b);
  return b;
}

sstring TextAfter(const sstring& text, int at) {
  return at + 1 < text.GetLength() ? sstring(text.c_str() + at + 1) : sstring();
}

}  // namespace

void ParseDate(const sstring& text, int32_t* ymd) {
  Zero(ymd, 3);
  int b = ReadYearAndMonth(text, ymd);
  if (b < 0) return;
  // The day is all the text after the second separator, trimmed of blanks on both sides, so
  // "2024-05-07 " gives 7.
  ymd[2] = TextAfter(text, b).TrimLeftIfSpace().TrimRightIfSpace().ToInt();
}

void ParseTime(const sstring& text, int32_t* hms) {
  Zero(hms, 3);
  // Each part is stored only once the colon after it is found, so "12:30" gives 12, 0, 0.
  int a = text.Find(":", 0);
  if (a < 0) return;
  hms[0] = NumberIn(text, 0, a);
  int b = text.Find(":", a + 1);
  if (b < 0) return;
  hms[1] = NumberIn(text, a + 1, b);
  hms[2] = TextAfter(text, b).ToInt();
  // The sign check runs only once all three parts have been read.
  RequireSignKept(text.c_str(), hms);
}

void RequireSignKept(const char* hourText, const int32_t* hms) {
  // Any other hour carries the sign itself, and with minute and second both 0 the time is zero
  // either way, so only an hour of 0 with minutes or seconds is checked.
  if (hms[0] != 0 || (hms[1] == 0 && hms[2] == 0)) return;
  // Blanks are skipped as the number's reading skips them.
  while (*hourText == ' ' || (*hourText >= '\t' && *hourText <= '\r')) ++hourText;
  if (*hourText == '-') {
    ThrowErrorF("time -00:%02d:%02d cannot be held: less than an hour below zero", hms[1], hms[2]);
  }
}

void ParseDateTime(const sstring& text, int32_t* parts) {
  Zero(parts, 6);
  int b = ReadYearAndMonth(text, parts);
  if (b < 0) return;
  // Without a space after the day, as in "2024-05-07", the day stays 0 along with the whole time.
  int c = text.Find(" ", b + 1);
  if (c < 0) return;
  parts[2] = NumberIn(text, b + 1, c);
  // The time is the text after that first space and fills parts 3 to 5.
  ParseTime(TextAfter(text, c), parts + 3);
}

// Parts are compared from the first, so the year outranks the month: {2024,5,7} against {2024,6,1}
// gives -1 at the month.
int CompareParts(const int32_t* a, const int32_t* b, int count) {
  for (int i = 0; i < count; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

// c is read only by its sign, so OP_LE's c < 1 means c <= 0 for CompareParts' results; an unknown
// op gives 0.
int32_t ComparisonResult(int32_t op, int c) {
  switch (op) {
    case OP_LT: return c < 0;
    case OP_LE: return c < 1;
    case OP_GT: return c > 0;
    case OP_GE: return c >= 0;
    case OP_EQ: return c == 0;
    case OP_NE: return c != 0;
    default: return 0;
  }
}

// All six parts are read from the one Now() call, so they belong to the same moment.
void CurrentParts(int32_t* parts) {
  XDateTime now;
  now.Now();
  const int32_t read[6] = {now.GetYear(), now.GetMonth(),  now.GetDay(),
                           now.GetHour(), now.GetMinute(), now.GetSecond()};
  for (int i = 0; i < 6; ++i) parts[i] = read[i];
}

}  // namespace calendar
