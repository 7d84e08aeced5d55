/*
 * Checks XDateTime's conversion between calendar parts and a day-count double whose zero is
 * midnight of 1899-12-30, with the fraction giving the time of day. It also covers invalid input,
 * the current time, the cached text and ordering. Invalid parts still leave the value set, but
 * with status 1, after which every getter reports -1.
 */
#include "common/xdatetime.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Year, month, day, hour, minute, second.
using Parts = std::array<int32_t, 6>;

Parts PartsOf(const XDateTime& t) {
  return {t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour(), t.GetMinute(), t.GetSecond()};
}

TEST(XDateTime, PartsRoundTripThroughTheDate) {
  const struct {
    Parts parts;
    double date;
  } cases[] = {
      {{1899, 12, 30, 0, 0, 0}, 0.0},
      {{2000, 1, 1, 12, 0, 0}, 36526.5},
      {{1899, 12, 29, 6, 0, 0}, -1.25},
      {{2023, 12, 31, 23, 59, 59}, 45291.0 + 86399.0 / 86400},
  };
  // For -1.25, the whole part steps back one day to 1899-12-29, and the .25 fraction is read
  // forward from that midnight as 06:00, not backward.
  for (const auto& c : cases) {
    XDateTime t;
    t.FromParts(c.parts[0], c.parts[1], c.parts[2], c.parts[3], c.parts[4], c.parts[5]);
    EXPECT_EQ(t.GetStatus(), 0);
    EXPECT_TRUE(t.IsSet());
    EXPECT_DOUBLE_EQ(t.GetDate(), c.date);
    EXPECT_EQ(PartsOf(t), c.parts);
  }
}

TEST(XDateTime, InvalidPartsSetTheStatusAndEveryGetterGivesMinusOne) {
  XDateTime t;
  t.FromParts(2000, 1, 1, 0, 0, 0);
  t.FromParts(2000, 13, 1, 0, 0, 0);
  EXPECT_EQ(t.GetStatus(), 1);
  EXPECT_TRUE(t.IsSet());
  EXPECT_EQ(PartsOf(t), Parts({-1, -1, -1, -1, -1, -1}));

  // 2001 is not a leap year, so February 29 fails while the 28th succeeds and resets the status to
  // 0.
  t.FromParts(2001, 2, 29, 0, 0, 0);
  EXPECT_EQ(t.GetStatus(), 1);
  t.FromParts(2001, 2, 28, 0, 0, 0);
  EXPECT_EQ(t.GetStatus(), 0);
}

TEST(XDateTime, NowIsAValidLocalDate) {
  XDateTime t;
  EXPECT_FALSE(t.IsSet());
  t.Now();
  EXPECT_TRUE(t.IsSet());
  EXPECT_EQ(t.GetStatus(), 0);
  EXPECT_GE(t.GetYear(), 2020);
  EXPECT_GE(t.GetMonth(), 1);
  EXPECT_LE(t.GetMonth(), 12);
}

TEST(XDateTime, NewValueClearsTheCachedText) {
  XDateTime t;
  t.SetText("2000-01-01");
  t.FromParts(2000, 1, 1, 0, 0, 0);
  EXPECT_TRUE(t.GetText().empty());
  t.SetText("x");
  t.ReleaseText();
  EXPECT_TRUE(t.GetText().empty());
}

TEST(XDateTime, ComparesByValue) {
  XDateTime earlier, later, same;
  earlier.FromParts(1899, 12, 29, 6, 0, 0);
  later.FromParts(2000, 1, 1, 0, 0, 0);
  same.FromParts(2000, 1, 1, 0, 0, 0);
  EXPECT_LT(earlier, later);
  EXPECT_EQ(later, same);
  EXPECT_FALSE(later < same);
}

}  // namespace
