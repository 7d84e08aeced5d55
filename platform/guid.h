// New random identifiers laid out as the system's GUID.
#pragma once

#include <cstdint>

namespace platform {

struct Guid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;    // the top four bits hold the version, 4
  uint8_t data4[8];  // the top two bits of data4[0] hold the variant, binary 10
};
static_assert(sizeof(Guid) == 16);

// False when the system has no random bytes to give; the caller then uses its fallback.
bool NewGuid(Guid* out);

}  // namespace platform
