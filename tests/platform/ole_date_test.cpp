/*
 * Checks conversion both ways between SystemTime parts and OLE dates, which count days from
 * 1899-12-30 and hold the time of day as the fraction. Known dates must convert exactly in both
 * directions and give the right day of the week. Invalid parts, dates outside the years 100 to
 * 9999 and NaN must be refused. Times round to the nearest millisecond.
 */
#include "platform/ole_date.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using platform::SystemTime;

// The last field is left 0; the known dates still convert with it, and the day of week is checked
// only on the output.
SystemTime Parts(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return SystemTime{y, mo, d, h, mi, s, ms, 0};
}

void ExpectSameParts(const SystemTime& got, const SystemTime& want) {
  EXPECT_EQ(got.year, want.year);
  EXPECT_EQ(got.month, want.month);
  EXPECT_EQ(got.day, want.day);
  EXPECT_EQ(got.hour, want.hour);
  EXPECT_EQ(got.minute, want.minute);
  EXPECT_EQ(got.second, want.second);
  EXPECT_EQ(got.millisecond, want.millisecond);
}

struct KnownDate {
  const char* name;
  SystemTime parts;
  double date;
  int dayOfWeek;
};

TEST(OleDate, KnownDatesConvertBothWays) {
  // Day of week counts from Sunday as 0, so 1899-12-30 is 6. For -1.25 the whole part -1 picks
  // 1899-12-29, and the .25 still adds six hours forward.
  const KnownDate cases[] = {
      {"epoch", Parts(1899, 12, 30), 0.0, 6},
      {"epoch at six", Parts(1899, 12, 30, 6), 0.25, 6},
      {"noon of 2000-01-01", Parts(2000, 1, 1, 12), 36526.5, 6},
      {"day before epoch keeps a positive time", Parts(1899, 12, 29, 6), -1.25, 5},
      {"day before epoch at midnight", Parts(1899, 12, 29), -1.0, 5},
      {"leap day", Parts(2024, 2, 29, 18), 45351.75, 4},
      {"first supported day", Parts(100, 1, 1), -657434.0, 5},
      {"last supported day", Parts(9999, 12, 31), 2958465.0, 5},
      {"a millisecond", Parts(1970, 1, 1, 0, 0, 0, 1), 25569.0 + 1.0 / 86400000, 4},
  };
  for (const KnownDate& c : cases) {
    SCOPED_TRACE(c.name);
    // Preset to a wrong value so that a success that leaves the output unwritten fails the
    // comparison.
    double date = 99;
    ASSERT_TRUE(platform::SystemTimeToOleDate(c.parts, &date));
    EXPECT_DOUBLE_EQ(date, c.date);
    SystemTime back{};
    ASSERT_TRUE(platform::OleDateToSystemTime(c.date, &back));
    ExpectSameParts(back, c.parts);
    EXPECT_EQ(back.dayOfWeek, c.dayOfWeek);
  }
}

TEST(OleDate, PartsOutOfRangeFail) {
  const SystemTime bad[] = {
      Parts(2000, 13, 1), Parts(2000, 0, 1),  Parts(2001, 2, 29), Parts(2000, 4, 31),
      Parts(2000, 1, 0),  Parts(99, 12, 31),  Parts(10000, 1, 1), Parts(2000, 1, 1, 24),
      Parts(2000, 1, 1, 0, 60), Parts(2000, 1, 1, 0, 0, 60), Parts(2000, 1, 1, 0, 0, 0, 1000),
      Parts(2000, 1, 1, -1),
  };
  for (const SystemTime& t : bad) {
    SCOPED_TRACE(testing::Message() << t.year << "-" << t.month << "-" << t.day << " " << t.hour
                                    << ":" << t.minute << ":" << t.second << "." << t.millisecond);
    double date = 123.0;
    EXPECT_FALSE(platform::SystemTimeToOleDate(t, &date));
  }
}

TEST(OleDate, DatesOutsideTheCalendarFail) {
  SystemTime t{};
  // One day before 100-01-01 (-657434) and one day after 9999-12-31 (2958465).
  EXPECT_FALSE(platform::OleDateToSystemTime(-657435.0, &t));
  EXPECT_FALSE(platform::OleDateToSystemTime(2958466.0, &t));
  EXPECT_FALSE(platform::OleDateToSystemTime(std::nan(""), &t));
}

TEST(OleDate, RoundsToTheNearestMillisecondAcrossMidnight) {
  SystemTime t{};
  // Half a millisecond before midnight rounds to the next day, also before the epoch.
  ASSERT_TRUE(platform::OleDateToSystemTime(36526.0 - 0.4 / 86400000, &t));
  ExpectSameParts(t, Parts(2000, 1, 1));
  // -1.9999... is 1899-12-29 a moment before midnight.
  ASSERT_TRUE(platform::OleDateToSystemTime(-1.0 - (1 - 0.4 / 86400000), &t));
  // The fraction near 1 is nearly 24 hours after the start of 1899-12-29, so rounding carries to
  // the midnight that starts 1899-12-30.
  ExpectSameParts(t, Parts(1899, 12, 30));
}

TEST(OleDate, LocalNowConverts) {
  SystemTime now = platform::LocalNow();
  double date = 0;
  ASSERT_TRUE(platform::SystemTimeToOleDate(now, &date));
  SystemTime back{};
  ASSERT_TRUE(platform::OleDateToSystemTime(date, &back));
  ExpectSameParts(back, now);
  EXPECT_EQ(back.dayOfWeek, now.dayOfWeek);
}

}  // namespace
