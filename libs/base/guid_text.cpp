// New identifiers and their text.
#include "libs/base/guid_text.h"

#include "platform/clock.h"

namespace {

// The first draw after seeding the C run-time generator of the system this
// library was written for (0 to 32767), kept here so the fallback texts match.
uint32_t FirstDrawAfterSeed(uint32_t seed) {
  seed = seed * 214013u + 2531011u;
  return (seed >> 16) & 0x7FFFu;
}

}  // namespace

GuidNumbers GuidToNumbers(const platform::Guid& guid) {
  const uint8_t* tail = guid.data4;
  return {guid.data1,
          guid.data2,
          guid.data3,
          uint32_t(tail[0]) | uint32_t(tail[1]) << 8,
          uint32_t(tail[2]) | uint32_t(tail[3]) << 8,
          uint32_t(tail[4]) | uint32_t(tail[5]) << 8 | uint32_t(tail[6]) << 16 |
              uint32_t(tail[7]) << 24};
}

GuidNumbers FallbackGuidNumbers(const std::function<uint32_t()>& tickCount) {
  GuidNumbers numbers{};
  for (uint32_t k = 0; k < numbers.size(); ++k) numbers[k] = FirstDrawAfterSeed(tickCount() + k);
  return numbers;
}

sstring FormatGuidNumbers(const GuidNumbers& n) {
  return sstring::FromFormat("%08X-%04X-%04X-%04X-%04X%08X", n[0], n[1], n[2], n[3], n[4], n[5]);
}

sstring NewGuidText() {
  platform::Guid guid;
  if (platform::NewGuid(&guid)) return FormatGuidNumbers(GuidToNumbers(guid));
  return FormatGuidNumbers(FallbackGuidNumbers(platform::TickCount));
}
