// Six significant digits of a double without printf for the values pages mostly print.
#include "common/double_text.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kDigits = 6;
constexpr uint64_t kPowers[] = {1,         10,         100,         1000,         10000,
                                100000,    1000000,    10000000,    100000000,    1000000000,
                                10000000000};

// The value m * 2^-shift times 10^scale, rounded to the nearest integer with ties to even,
// as printf rounds the exact binary value.
uint64_t ScaledRound(uint64_t mantissa, int shift, int scale) {
  const unsigned __int128 product = static_cast<unsigned __int128>(mantissa) * kPowers[scale];
  const unsigned __int128 below = (static_cast<unsigned __int128>(1) << shift) - 1;
  const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
  uint64_t whole = static_cast<uint64_t>(product >> shift);
  const unsigned __int128 rest = product & below;
  if (rest > half || (rest == half && (whole & 1))) ++whole;
  return whole;
}

char* WriteDigits(char* p, uint64_t value, int count) {
  for (int i = count - 1; i >= 0; --i) {
    p[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return p + count;
}

// Fixed notation, the form "%G" takes when the value rounded to six digits has a decimal
// exponent from -4 to 5. False, with nothing written, for every other value.
bool WriteFixed(char* out, double value, size_t& length) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  const int biased = static_cast<int>(bits >> 52 & 0x7FF);
  if (biased == 0 || biased == 0x7FF) return false;  // zero, subnormal, infinite, NaN
  const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | uint64_t{1} << 52;
  const int binary = biased - 1075;  // value = mantissa * 2^binary
  const int top = binary + 52;       // 2^top <= |value| < 2^(top+1)
  // Above 2^20 the exponent is 6 or more; below 2^-15 it is -5 or less.
  if (top > 20 || top < -15) return false;
  // floor(top * log10 2), at most one off; the rounded digits say which way.
  int exponent = (top * 1233) >> 12;
  uint64_t digits = 0;
  for (int tries = 0;; ++tries) {
    if (tries == 3) return false;
    const int scale = kDigits - 1 - exponent;
    if (scale < 0 || scale > 10) return false;
    digits = ScaledRound(mantissa, -binary, scale);
    if (digits < kPowers[kDigits - 1]) {
      --exponent;
    } else if (digits >= kPowers[kDigits]) {
      ++exponent;  // also a value that rounds up to the next power of ten
    } else {
      break;
    }
  }
  if (exponent < -4 || exponent >= kDigits) return false;
  const int decimals = kDigits - 1 - exponent;
  uint64_t whole = digits / kPowers[decimals];
  uint64_t fraction = digits % kPowers[decimals];
  int kept = decimals;
  while (kept > 0 && fraction % 10 == 0) {
    fraction /= 10;
    --kept;
  }
  char* p = out;
  if (bits >> 63) *p++ = '-';
  char wholeText[8];
  char* begin = wholeText + sizeof wholeText;
  do {
    *--begin = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole);
  const size_t wholeLength = static_cast<size_t>(wholeText + sizeof wholeText - begin);
  std::memcpy(p, begin, wholeLength);
  p += wholeLength;
  if (kept > 0) {
    *p++ = '.';
    p = WriteDigits(p, fraction, kept);
  }
  length = static_cast<size_t>(p - out);
  return true;
}

}  // namespace

size_t WriteDoubleText(char* out, double value) {
  size_t length = 0;
  if (WriteFixed(out, value, length)) return length;
  if (value == 0) {
    // Both zeros, keeping the sign printf keeps.
    if (std::signbit(value)) {
      std::memcpy(out, "-0", 2);
      return 2;
    }
    *out = '0';
    return 1;
  }
  const int n = std::snprintf(out, 32, "%.*G", kDigits, value);
  return n > 0 ? static_cast<size_t>(n) : 0;
}
