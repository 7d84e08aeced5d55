// The quick double text against printf's "%.6G", which it must match byte for byte.
#include "common/double_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace {

std::string Quick(double value) {
  char room[32];
  return std::string(room, WriteDoubleText(room, value));
}

std::string Printed(double value) {
  char room[64];
  std::snprintf(room, sizeof room, "%.6G", value);
  return room;
}

TEST(DoubleText, MatchesPrintfAtTheEdges) {
  const double cases[] = {
      0.0, -0.0, 1.0, -1.0, 0.5, 0.25, 0.1, 0.3, 2.5, 999.25, 100.0, 3.14159265,
      // Ties at the sixth digit go to the even digit; near-ties go by the exact value.
      12345.25, 12345.75, 0.1234565, 1.0000005, 2.0000005, 99999.95,
      // Rounding up across a power of ten changes the notation or the digit count.
      999999.4, 999999.5, 999999.6, 9.999995, 9.9999949, 0.00999999, 0.0000999995, 0.0000999994,
      // Either side of the fixed range.
      1e6, 999999.0, 123456.7, 1e-4, 0.000123456, 0.00001, 0.0000123, 1e-5 * 9.99999,
      // Exponent form, extremes and non-numbers.
      1e300, -2.5e-300, 5e-324, std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
      std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
      std::nan(""), -std::nan(""), 1048576.0, 2097152.5, 0.0000305, 0.00006103515625};
  for (double value : cases) {
    EXPECT_EQ(Quick(value), Printed(value)) << std::hexfloat << value;
    EXPECT_EQ(Quick(-value), Printed(-value)) << std::hexfloat << -value;
  }
}

TEST(DoubleText, MatchesPrintfOverGeneratedValues) {
  std::mt19937_64 random(20261214);
  std::uniform_real_distribution<double> exponent(-7.0, 8.0);
  for (int i = 0; i < 200000; ++i) {
    // Decimal fractions as pages make them, and arbitrary bit patterns near the fixed range.
    const double made = static_cast<double>(static_cast<int64_t>(random() % 2000001) - 1000000) / (1 << (i % 9));
    const double scaled = std::pow(10.0, exponent(random)) * (i % 2 ? 1 : -1);
    const double hundredths = static_cast<double>(i) / 100.0;
    for (double value : {made, scaled, hundredths, made * 0.001}) {
      ASSERT_EQ(Quick(value), Printed(value)) << std::hexfloat << value;
    }
  }
}

}  // namespace
