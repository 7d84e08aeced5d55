/*
 * Fills a Guid from 16 random bytes, reading data1, data2 and data3 as little-endian integers and
 * stamping the version and variant bits. When RandomBytes fails, the output is left untouched.
 */
#include "platform/guid.h"

#include <cstring>

#include "platform/random_bytes.h"

namespace platform {

bool NewGuid(Guid* out) {
  uint8_t bytes[16];
  if (!RandomBytes(bytes, sizeof bytes)) return false;
  out->data1 = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
               static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  out->data2 = static_cast<uint16_t>(bytes[4] | bytes[5] << 8);
  // Masking with 0x0FFF and then setting 0x4000 puts 4 in the top four bits, so 0xABCD becomes
  // 0x4BCD.
  out->data3 = static_cast<uint16_t>(((bytes[6] | bytes[7] << 8) & 0x0FFF) | 0x4000);
  std::memcpy(out->data4, bytes + 8, 8);
  out->data4[0] = static_cast<uint8_t>((out->data4[0] & 0x3F) | 0x80);
  return true;
}

}  // namespace platform
