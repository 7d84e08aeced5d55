/*
 * Tests the Date, Time and DateTime script objects. It covers how FromString reads text into year,
 * month, day, hour, minute and second parts, what class objects refuse, how properties are read
 * and set, how Create fills missing parts from the clock, and how the comparison operators behave.
 * Instance makes an instance, and Parsed runs FromString on one and returns its text form.
 * ExpectClockParts checks parts taken from the clock against two readings made before and after
 * the object was created, because the clock may change between them.
 */
#include <gtest/gtest.h>

#include "common/counted.h"
#include "libs/base/date_object.h"
#include "libs/base/datetime_object.h"
#include "libs/base/time_object.h"
#include "tests/libs/base/base_test_support.h"

using namespace base_test;

namespace {

// The true argument makes an instance. The tests build class objects with the default constructor
// instead, and those refuse everything except Create.
template <class T>
sobject<T> Instance() {
  return sobject<T>(new T(true));
}

template <class T>
std::string Parsed(const char* text) {
  auto o = Instance<T>();
  // FromString returns the object it was called on, so the next line checks that the call hands
  // back the same object.
  VmDataImpl self = CallMethod(o.get(), "FromString", {Str(text)});
  EXPECT_EQ(self.o, o.get());
  return TextForm(o.get());
}

// The clock may tick between reading it and making the object: accept either reading.
void ExpectClockParts(const std::vector<int32_t>& got, int first, const int32_t* before,
                      const int32_t* after) {
  // CurrentParts fills six parts in the order year, month, day, hour, minute, second, and first
  // picks where got starts among them. For example, first 1 with two parts got compares got
  // against before[1..2] and after[1..2], which are the month and day.
  std::vector<int32_t> a(before + first, before + first + got.size());
  std::vector<int32_t> b(after + first, after + first + got.size());
  EXPECT_TRUE(got == a || got == b);
}

TEST(Date, ParsingTable) {
  struct Case { const char* text; const char* expected; };
  const Case cases[] = {
      {"2014-7-8", "2014-07-08"},
      {"2014/07/08", "2014-07-08"},
      {"2014.07.08", "0000-00-00"},
      {"2014-07/08", "2014-00-00"},  // "/" is looked for first, so it is the first separator
      {"2014-07", "2014-00-00"},
      {"", "0000-00-00"},
      {" 2014 / 7 / 8 ", "2014-07-08"},
      {"2014-7- \b8", "2014-07-08"},   // the day is trimmed from a leading space
      {"2014-7-8 10:00", "2014-07-08"},
      {"2014-7-x", "2014-07-00"},
      {"-5/3/2", "-005-03-02"},
      {"12345/1/2", "12345-01-02"},
      {"2014-13-40", "2014-13-40"},  // parts are stored unchecked
  };
  // The table shows how separators are read. "2014.07.08" finds no separator and keeps every part
  // at zero, and "-5/3/2" writes the year in four characters including its sign, giving "-005". A
  // year of more than four digits, such as 12345, is written in full.
  for (const Case& c : cases) EXPECT_EQ(Parsed<IDateImpl>(c.text), c.expected) << c.text;
}

TEST(Time, ParsingTable) {
  struct Case { const char* text; const char* expected; };
  const Case cases[] = {
      {"9:5:3", "09:05:03"},
      {"25:61:99", "25:61:99"},
      {"9:30", "09:00:00"},  // the minute is read only when a second separator follows
      {"10", "00:00:00"},
      {"", "00:00:00"},
      {"1:2:", "01:02:00"},
      {"-1:30:00", "-1:30:00"},  // the sign is the hour's
      {"-00:00:00", "00:00:00"},
      {"-00:30", "00:00:00"},    // no minute is read, so nothing below zero is lost
  };
  // An hour with no colon after it is not read, so "10" stays 00:00:00. A trailing colon with
  // nothing after it, as in "1:2:", leaves the second at zero.
  for (const Case& c : cases) EXPECT_EQ(Parsed<ITimeImpl>(c.text), c.expected) << c.text;
}

// An hour of 0 has no sign to keep: less than an hour below zero is refused, never read as
// the time above zero, and the object keeps what it held.
TEST(Time, LessThanAnHourBelowZeroIsRefused) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"-00:30:00", "time -00:30:00 cannot be held: less than an hour below zero"},
      {" -0:0:1", "time -00:00:01 cannot be held: less than an hour below zero"},
      {"-00:59:59", "time -00:59:59 cannot be held: less than an hour below zero"},
  };
  for (const auto& c : cases) {
    auto t = Instance<ITimeImpl>();
    // The time is set to 12:00:00 first so that the check after each refusal can show the old
    // value survives.
    CallMethod(t.get(), "FromString", {Str("12:00:00")});
    EXPECT_EQ(ErrorOf([&] { CallMethod(t.get(), "FromString", {Str(c.text)}); }), c.message);
    EXPECT_EQ(TextForm(t.get()), "12:00:00") << c.text;
    _vm_data out;
    // Comparison parses its text operand the same way, so it raises the same refusal.
    EXPECT_EQ(ErrorOf([&] { t->Operate(&out, OP_LT, Str(c.text)); }), c.message);
  }
  // DateTime reads its time part with the same rule, and a refused parse leaves both its date and
  // its time unchanged.
  auto dt = Instance<IDateTimeImpl>();
  CallMethod(dt.get(), "FromString", {Str("2014-07-08 10:20:30")});
  EXPECT_EQ(ErrorOf([&] { CallMethod(dt.get(), "FromString", {Str("2015-01-01 -00:30:00")}); }),
            "time -00:30:00 cannot be held: less than an hour below zero");
  EXPECT_EQ(TextForm(dt.get()), "2014-07-08 10:20:30");

  // An hour given to Create as text, as a column's text split at its colons gives it.
  auto t = Instance<ITimeImpl>();
  EXPECT_EQ(ErrorOf([&] { CallMethod(t.get(), "Create", {Str("-00"), Str("30"), Str("00")}); }),
            "time -00:30:00 cannot be held: less than an hour below zero");
  // With an hour of "-01" the sign has an hour to sit on, so the same minute and second are
  // accepted.
  EXPECT_EQ(TextForm(CallMethod(t.get(), "Create", {Str("-01"), Str("30"), Str("00")}).o), "-1:30:00");
  // When the minute and second are the integer 0, nothing lies below zero, so "-00" is accepted
  // and written as 00:00:00.
  EXPECT_EQ(TextForm(CallMethod(t.get(), "Create", {Str("-00"), VmInt(0), VmInt(0)}).o), "00:00:00");
}

// The date part must be followed by a space before the day is taken. In "2014-7-8 1:2" the time
// has no second separator, so only the hour is read.
TEST(DateTime, ParsingTable) {
  struct Case { const char* text; const char* expected; };
  const Case cases[] = {
      {"2014-07-08 9:5:3", "2014-07-08 09:05:03"},
      {"2014/7/8 10:20:30", "2014-07-08 10:20:30"},
      {"2014-07-08", "2014-07-00 00:00:00"},  // the day needs the space after it
      {"2014-07-08 ", "2014-07-08 00:00:00"},
      {"2014-7-8 1:2", "2014-07-08 01:00:00"},
      {"2014.07.08 10:20:30", "0000-00-00 00:00:00"},
      {"2014-07 10:20:30", "2014-00-00 00:00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(Parsed<IDateTimeImpl>(c.text), c.expected) << c.text;
}

TEST(Date, ClassObjectRefusesAllButCreate) {
  sobject<IDateImpl> cls(new IDateImpl);
  const std::string refused = "non instanced date object";
  EXPECT_EQ(ErrorOf([&] { GetProperty(cls.get(), "Year"); }), refused);
  EXPECT_EQ(ErrorOf([&] { cls->SetProp("Year", VmInt(1)); }), refused);
  EXPECT_EQ(ErrorOf([&] { CallMethod(cls.get(), "FromString", {Str("2014-1-1")}); }), refused);
  // A null method name is also refused on the class object.
  EXPECT_EQ(ErrorOf([&] { CallMethod(cls.get(), nullptr); }), refused);

  int32_t before[6], after[6];
  // The two clock readings bracket both Create calls, so every part the clock supplies must match
  // one of them.
  calendar::CurrentParts(before);
  VmDataImpl today = CallMethod(cls.get(), "Create");
  VmDataImpl in2014 = CallMethod(cls.get(), "Create", {VmInt(2014)});
  calendar::CurrentParts(after);
  auto* t = static_cast<IDateImpl*>(today.o);
  EXPECT_TRUE(t->IsCreated());
  ExpectClockParts({t->GetYear(), t->GetMonth(), t->GetDay()}, 0, before, after);
  auto* y = static_cast<IDateImpl*>(in2014.o);
  EXPECT_EQ(y->GetYear(), 2014);
  // Create with only a year takes the month and day from the clock, which are parts 1 and 2 of the
  // reading.
  ExpectClockParts({y->GetMonth(), y->GetDay()}, 1, before, after);

  // Create called on an instance still returns a new object. The text "2014" and the double 7.9
  // are accepted as year and month, giving month 7, and the fourth argument 99 leaves the result
  // at "2014-07-08".
  VmDataImpl full = CallMethod(t, "Create", {Str("2014"), VmDouble(7.9), VmInt(8), VmInt(99)});
  EXPECT_NE(full.o, t);
  EXPECT_EQ(TextForm(full.o), "2014-07-08");
}

TEST(Date, PropertiesAndFailures) {
  auto d = Instance<IDateImpl>();
  // Property values may be text, integer or double. A day of 29.5 reads back as 29, and no check
  // stops February 29 here.
  d->SetProp("Year", Str("2020"));
  d->SetProp("Month", VmInt(2));
  d->SetProp("Day", VmDouble(29.5));
  d->SetProp("Hour", VmInt(5));  // ignored
  EXPECT_EQ(GetProperty(d.get(), "Year").i, 2020);
  EXPECT_EQ(GetProperty(d.get(), "Month").i, 2);
  EXPECT_EQ(GetProperty(d.get(), "Day").i, 29);
  // Property names are matched case-sensitively, so "year" is unknown even though "Year" works.
  EXPECT_EQ(ErrorOf([&] { GetProperty(d.get(), "year"); }), "Date.year not implement!");
  EXPECT_EQ(ErrorOf([&] { CallMethod(d.get(), "FromString"); }), "missing arg");
  EXPECT_EQ(ErrorOf([&] { CallMethod(d.get(), "ToString"); }), "Date.ToString() not implement!");
  d->SetYear(-1);
  // Setting the year directly gives the same signed four-character form that the parser writes,
  // "-001".
  EXPECT_EQ(TextForm(d.get()), "-001-02-29");
}

TEST(Time, MembersAndInterface) {
  sobject<ITimeImpl> cls(new ITimeImpl);
  EXPECT_EQ(ErrorOf([&] { GetProperty(cls.get(), "Hour"); }), "non instanced time object");
  EXPECT_EQ(ErrorOf([&] { cls->SetProp("Hour", VmInt(1)); }), "non instanced time object");
  EXPECT_EQ(ErrorOf([&] { CallMethod(cls.get(), "FromString", {Str("1:2:3")}); }),
            "non instanced time object");

  VmDataImpl made = CallMethod(cls.get(), "Create", {VmInt(1), VmInt(2), VmInt(3)});
  auto* t = static_cast<ITimeImpl*>(made.o);
  EXPECT_EQ(TextForm(t), "01:02:03");
  // Unlike Date, a Time instance exposes no Hour property to read, and SetProp on it changes
  // nothing. The parts are reachable only through the C++ accessors.
  EXPECT_EQ(ErrorOf([&] { GetProperty(t, "Hour"); }), "Time.Hour not implement!");
  t->SetProp("Hour", VmInt(9));  // ignored
  t->SetHour(23);
  t->SetMinute(59);
  t->SetSecond(58);
  // The three parts are packed into one number so a single check covers them: 23, 59 and 58 give
  // 235958.
  EXPECT_EQ(t->GetHour() * 10000 + t->GetMinute() * 100 + t->GetSecond(), 235958);

  int32_t before[6], after[6];
  calendar::CurrentParts(before);
  VmDataImpl now = CallMethod(cls.get(), "Create");
  calendar::CurrentParts(after);
  auto* n = static_cast<ITimeImpl*>(now.o);
  // Create with no arguments takes the hour, minute and second from the clock, which are parts 3
  // to 5 of the reading.
  ExpectClockParts({n->GetHour(), n->GetMinute(), n->GetSecond()}, 3, before, after);
}

TEST(DateTime, MembersAndParts) {
  sobject<IDateTimeImpl> cls(new IDateTimeImpl);
  EXPECT_EQ(ErrorOf([&] { GetProperty(cls.get(), "Date"); }), "non instanced datetime object");
  EXPECT_EQ(ErrorOf([&] { cls->SetProp("Date", VmInt(1)); }), "non instanced datetime object");

  VmDataImpl made = CallMethod(cls.get(), "Create",
                               {VmInt(2014), VmInt(7), VmInt(8), VmInt(9), VmInt(5), VmInt(3)});
  auto* dt = static_cast<IDateTimeImpl*>(made.o);
  EXPECT_EQ(TextForm(dt), "2014-07-08 09:05:03");
  VmDataImpl date = GetProperty(dt, "Date");
  // The Date property returns a created Date object, so its Year can be read without raising "non
  // instanced".
  EXPECT_EQ(GetProperty(date.o, "Year").i, 2014);  // the Date is created
  EXPECT_EQ(TextForm(date.o), "2014-07-08");
  VmDataImpl time = GetProperty(dt, "Time");
  EXPECT_STREQ(time.o->GetTypeName(), "Time");
  EXPECT_EQ(TextForm(time.o), "09:05:03");
  EXPECT_EQ(ErrorOf([&] { GetProperty(dt, "Year"); }), "DateTime.Year not implement!");
  EXPECT_EQ(ErrorOf([&] { CallMethod(dt, "AddDays"); }), "DateTime.AddDays() not implement!");

  int32_t before[6], after[6];
  calendar::CurrentParts(before);
  // Given only a year and a month, Create fills the day and the time parts from the clock,
  // starting at part 2.
  VmDataImpl partly = CallMethod(cls.get(), "Create", {VmInt(2000), VmInt(1)});
  calendar::CurrentParts(after);
  auto* p = static_cast<IDateTimeImpl*>(partly.o);
  EXPECT_EQ(p->GetYear() * 100 + p->GetMonth(), 200001);
  ExpectClockParts({p->GetDay(), p->GetHour(), p->GetMinute(), p->GetSecond()}, 2, before, after);
}

TEST(Date, ComparisonOperators) {
  auto d = Instance<IDateImpl>();
  CallMethod(d.get(), "FromString", {Str("2014-07-08")});
  // The later date is a class object set through the C++ setters. As the right-hand operand it is
  // still compared by its parts.
  sobject<IDateImpl> later(new IDateImpl);  // class objects compare too
  later->SetYear(2014);
  later->SetMonth(7);
  later->SetDay(9);
  struct Case { const char* name; VmDataImpl other; int lt, le, gt, ge, eq, ne; };
  const Case cases[] = {
      {"equal text", Str("2014-7-8"), 0, 1, 0, 1, 1, 0},
      {"earlier text", Str("2014-01-01"), 0, 0, 1, 1, 0, 1},
      {"later object", VmObject(later.get()), 1, 1, 0, 0, 0, 1},
      {"unparsable text is 0000-00-00", Str("x"), 0, 0, 1, 1, 0, 1},
  };
  for (const Case& c : cases) {
    const int expected[] = {c.lt, c.le, c.gt, c.ge, c.eq, c.ne};
    // The expected array is indexed by op - OP_LT, so the loop relies on the codes running lt, le,
    // gt, ge, eq, ne in that order.
    for (int32_t op = OP_LT; op <= OP_NE; ++op) {
      _vm_data out;
      EXPECT_EQ(d->Operate(&out, op, c.other)->i, expected[op - OP_LT]) << c.name << " op " << op;
    }
  }
  // CanOperate reports 0 just outside the range from OP_LT to OP_NE and 1 inside it.
  EXPECT_EQ(d->CanOperate(OP_LT - 1), 0);
  EXPECT_EQ(d->CanOperate(OP_NE + 1), 0);
  EXPECT_EQ(d->CanOperate(OP_EQ), 1);
}

// Any other object that reports a calendar type name, as a script class may.
class CalledDate final : public ScriptObjectBase<IScriptObject> {
 public:
  // The object reports the type name "Date" but is not a Date object. It is refused at the
  // comparison below, so the name alone does not make an operand acceptable.
  const char* GetTypeName() override { return "Date"; }
};

TEST(Calendar, ComparisonRefusesOtherTypes) {
  auto d = Instance<IDateImpl>();
  auto t = Instance<ITimeImpl>();
  auto dt = Instance<IDateTimeImpl>();
  sobject<CalledDate> impostor(new CalledDate);
  _vm_data out;
  // The operands include an integer, a null object, an empty value, a DateTime, a Time and the
  // impostor, and every one is refused by a Date.
  for (VmDataImpl other : {VmDataImpl(VmInt(2014)), VmDataImpl(VmNull()), VmDataImpl(),
                           VmDataImpl(VmObject(dt.get())), VmDataImpl(VmObject(t.get())),
                           VmDataImpl(VmObject(impostor.get()))}) {
    EXPECT_EQ(ErrorOf([&] { d->Operate(&out, OP_LT, other); }), "wrong datatype");
  }
  // A DateTime does not accept a plain Date either.
  EXPECT_EQ(ErrorOf([&] { dt->Operate(&out, OP_EQ, VmObject(d.get())); }), "wrong datatype");
}

TEST(Calendar, TimeAndDateTimeCompareEveryPartInOrder) {
  auto t = Instance<ITimeImpl>();
  CallMethod(t.get(), "FromString", {Str("10:20:30")});
  auto other = Instance<ITimeImpl>();
  CallMethod(other.get(), "FromString", {Str("10:20:31")});
  _vm_data out;
  // Seconds decide here because the hours and minutes are equal.
  EXPECT_EQ(t->Operate(&out, OP_LT, VmObject(other.get()))->i, 1);
  EXPECT_EQ(t->Operate(&out, OP_EQ, Str("10:20:30"))->i, 1);

  auto dt = Instance<IDateTimeImpl>();
  CallMethod(dt.get(), "FromString", {Str("2014-07-08 10:20:30")});
  EXPECT_EQ(dt->Operate(&out, OP_GT, Str("2014-07-08 10:20:29"))->i, 1);
  // The year is compared before the time, so a later year wins even though its time is 00:00:00.
  EXPECT_EQ(dt->Operate(&out, OP_LT, Str("2015-01-01 00:00:00"))->i, 1);
  EXPECT_EQ(dt->Operate(&out, OP_NE, Str("2014-07-08 10:20:30"))->i, 0);
}

}  // namespace
