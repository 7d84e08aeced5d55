// Dates and times bound as statement parameters: every value their MariaDB columns hold
// goes in and comes back as written; a value they cannot hold is refused at the push.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/libs/db/db_test_support.h"

using namespace db_test;

namespace {

VmDataImpl Time(int32_t hour, int32_t minute, int32_t second) {
  ITime* time = Base()->CreateTime();
  time->SetHour(hour), time->SetMinute(minute), time->SetSecond(second);
  return VmDataImpl(VmObject(time));
}

VmDataImpl Date(int32_t year, int32_t month, int32_t day) {
  IDate* date = Base()->CreateDate();
  date->SetYear(year), date->SetMonth(month), date->SetDay(day);
  return VmDataImpl(VmObject(date));
}

VmDataImpl When(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second) {
  IDateTime* when = Base()->CreateDateTime();
  when->SetYear(year), when->SetMonth(month), when->SetDay(day);
  when->SetHour(hour), when->SetMinute(minute), when->SetSecond(second);
  return VmDataImpl(VmObject(when));
}

TEST(BoundTimes, ValuesTheirColumnsCannotHoldAreRefusedAtThePush) {
  const std::string range = " out of range -838:59:59 to 838:59:59";
  const struct {
    VmDataImpl value;
    std::string message;
  } cases[] = {
      // The server would store 838:59:59 in place of these, without a word.
      {Time(839, 0, 0), "time 839:00:00" + range},
      {Time(-839, 0, 0), "time -839:00:00" + range},
      {Time(INT32_MIN, 0, 0), "time -2147483648:00:00" + range},
      // ... and 00:00:00 in place of these.
      {Time(838, 60, 0), "time 838:60:00" + range},
      {Time(0, 0, 60), "time 00:00:60" + range},
      {Time(0, -1, 0), "time 00:-1:00" + range},
      {Time(1, 0, -1), "time 01:00:-1" + range},
      // A zero date in place of these; month 257 would otherwise reach the server as January.
      {Date(2014, 13, 1), "date 2014-13-01 out of range"},
      {Date(2014, 257, 8), "date 2014-257-08 out of range"},
      {Date(2014, 1, 32), "date 2014-01-32 out of range"},
      {Date(10000, 1, 1), "date 10000-01-01 out of range"},
      {Date(-1, 1, 1), "date -001-01-01 out of range"},
      {When(2014, 1, 1, 24, 0, 0), "datetime 2014-01-01 24:00:00 out of range"},
      {When(2014, 1, 1, 23, 60, 0), "datetime 2014-01-01 23:60:00 out of range"},
      {When(2014, 1, 1, 23, 0, 60), "datetime 2014-01-01 23:00:60 out of range"},
      {When(2014, 1, 1, -1, 0, 0), "datetime 2014-01-01 -1:00:00 out of range"},
      {When(2014, 0, 32, 0, 0, 0), "datetime 2014-00-32 00:00:00 out of range"},
      // Days their month does not have; the year 0 has no leap day on the server.
      {Date(2023, 2, 29), "date 2023-02-29 out of range"},
      {Date(2014, 4, 31), "date 2014-04-31 out of range"},
      {Date(1900, 2, 29), "date 1900-02-29 out of range"},
      {Date(0, 2, 29), "date 0000-02-29 out of range"},
      {When(2023, 2, 29, 12, 0, 0), "datetime 2023-02-29 12:00:00 out of range"},
      {When(2014, 6, 31, 0, 0, 0), "datetime 2014-06-31 00:00:00 out of range"},
  };
  for (const auto& c : cases) {
    sobject<IStatementImpl> s = NewStatement();
    const Failure failure = FailureOf([&] { s->Push(c.value); });
    EXPECT_EQ(failure.message, c.message);
    EXPECT_EQ(failure.code, 1) << c.message;
  }
}

class BoundTimesOnServer : public DbTest {
 protected:
  // Each value stored in a column of the type, then read back as the server's text of it
  // and through the statement's own column read.
  void ExpectRoundTrips(const char* type, const std::vector<std::pair<VmDataImpl, std::string>>& cases) {
    Run(std::string("CREATE TABLE t (id INT, v ") + type + ")");
    int32_t id = 0;
    for (const auto& [value, text] : cases) {
      Run("INSERT INTO t VALUES (?, ?)", {VmInt(++id), value});
      EXPECT_EQ(Query("SELECT CAST(v AS CHAR), v FROM t WHERE id = ?", {VmInt(id)}),
                (std::vector<std::vector<std::string>>{{text, text}}))
          << type << " " << Text(value);
      EXPECT_EQ(Scalar("SELECT COUNT(*) FROM t WHERE v = ?", {value}), "1") << type << " " << text;
    }
  }
};

TEST_F(BoundTimesOnServer, TimesAcrossTheColumnsWholeRangeRoundTrip) {
  ExpectRoundTrips("TIME", {
                               {Time(0, 0, 0), "00:00:00"},
                               {Time(23, 59, 59), "23:59:59"},
                               {Time(24, 0, 0), "24:00:00"},
                               {Time(255, 0, 0), "255:00:00"},
                               {Time(256, 0, 0), "256:00:00"},
                               {Time(300, 0, 0), "300:00:00"},
                               {Time(838, 59, 59), "838:59:59"},
                               {Time(-838, 59, 59), "-838:59:59"},
                               {Time(-838, 0, 0), "-838:00:00"},
                               {Time(-1, 30, 0), "-01:30:00"},  // the sign is the hour's
                               {Time(-24, 0, 1), "-24:00:01"},
                           });
}

TEST_F(BoundTimesOnServer, DatesAtTheEdgesOfTheirColumnsRoundTrip) {
  ExpectRoundTrips("DATE", {
                               {Date(1000, 1, 1), "1000-01-01"},
                               {Date(9999, 12, 31), "9999-12-31"},
                               {Date(2014, 0, 0), "2014-00-00"},
                           });
  Run("DROP TABLE t");
  ExpectRoundTrips("DATETIME", {
                                   {When(9999, 12, 31, 23, 59, 59), "9999-12-31 23:59:59"},
                                   {When(2014, 7, 8, 0, 0, 0), "2014-07-08 00:00:00"},
                               });
}

// A server in strict mode refuses an impossible date, one in any other mode stores it as
// 0000-00-00: both get the same refusal at the push and store every real date as written.
TEST_F(BoundTimesOnServer, CalendarDatesAreCheckedWhateverTheSqlMode) {
  for (const char* mode : {"STRICT_ALL_TABLES", ""}) {
    SCOPED_TRACE(std::string("sql_mode ") + mode);
    Run(std::string("SET SESSION sql_mode = '") + mode + "'");
    ExpectRoundTrips("DATE", {
                                 {Date(2024, 2, 29), "2024-02-29"},
                                 {Date(2000, 2, 29), "2000-02-29"},
                                 {Date(2014, 4, 30), "2014-04-30"},
                                 {Date(0, 0, 0), "0000-00-00"},
                                 {Date(2014, 0, 0), "2014-00-00"},
                                 {Date(2014, 2, 0), "2014-02-00"},
                                 {Date(2014, 0, 31), "2014-00-31"},
                             });
    for (const VmDataImpl& refused : {Date(2023, 2, 29), Date(2014, 4, 31), Date(1900, 2, 29), Date(0, 2, 29)}) {
      EXPECT_EQ(ErrorOf([&] { Run("INSERT INTO t VALUES (0, ?)", {refused}); }), "date " + Text(refused) + " out of range");
    }
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM t WHERE id = 0"), "0");
    Run("DROP TABLE t");
    ExpectRoundTrips("DATETIME", {
                                     {When(2024, 2, 29, 23, 59, 59), "2024-02-29 23:59:59"},
                                     {When(2000, 2, 29, 0, 0, 0), "2000-02-29 00:00:00"},
                                 });
    EXPECT_EQ(ErrorOf([&] { Run("INSERT INTO t VALUES (0, ?)", {When(2023, 2, 29, 12, 0, 0)}); }),
              "datetime 2023-02-29 12:00:00 out of range");
    Run("DROP TABLE t");
  }
}

// The text a TIME column gives for less than an hour below zero is refused as a time instead
// of turning into the time above zero; an hour or more below zero reads as written.
TEST_F(BoundTimesOnServer, ATimeColumnsTextBelowZeroIsReadWholeOrRefused) {
  Run("CREATE TABLE t (id INT, v TIME)");
  Run("INSERT INTO t VALUES (1, '-00:30:00'), (2, '-01:30:00')");
  const auto rows = Query("SELECT v FROM t ORDER BY id");
  ASSERT_EQ(rows, (std::vector<std::vector<std::string>>{{"-00:30:00"}, {"-01:30:00"}}));
  const VmDataImpl timeClass(VmObject(Base()->CreateTime()));
  VmDataImpl time = CallMethod(timeClass.o, "Create", {VmInt(0), VmInt(0), VmInt(0)});
  EXPECT_EQ(ErrorOf([&] { CallMethod(time.o, "FromString", {Str(rows[0][0].c_str())}); }),
            "time -00:30:00 cannot be held: less than an hour below zero");
  EXPECT_EQ(Text(time), "00:00:00");
  CallMethod(time.o, "FromString", {Str(rows[1][0].c_str())});
  Run("INSERT INTO t VALUES (3, ?)", {time});
  EXPECT_EQ(Scalar("SELECT CAST(v AS CHAR) FROM t WHERE id = 3"), "-01:30:00");
  // The text itself still goes in whole.
  Run("INSERT INTO t VALUES (4, ?)", {Str(rows[0][0].c_str())});
  EXPECT_EQ(Scalar("SELECT CAST(v AS CHAR) FROM t WHERE id = 4"), "-00:30:00");
}

}  // namespace
