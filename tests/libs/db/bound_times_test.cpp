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

}  // namespace
