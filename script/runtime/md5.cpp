// MD5 as RFC 1321 defines it; words are read and written little-endian byte by
// byte, so the result does not depend on the machine.
#include "script/runtime/md5.h"

#include <cstring>

namespace {

// One additive constant for each of Transform's 64 steps, indexed by the step number i.
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// The left-rotation amount for each step; each group of 16 steps cycles through its own four
// amounts.
constexpr int kShift[64] = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
};

// n comes from kShift (4 to 23), so neither shift reaches 32, which would be undefined for a
// 32-bit value.
uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

uint32_t LoadLittle(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void StoreLittle(uint32_t v, uint8_t* p) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

void MD5_CTX::Init() {
  state_[0] = 0x67452301;
  state_[1] = 0xefcdab89;
  state_[2] = 0x98badcfe;
  state_[3] = 0x10325476;
  bitCount_ = 0;
}

void MD5_CTX::Transform(const uint8_t block[64]) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLittle(block + 4 * i);
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    // Each group of 16 steps has its own mixing function f and word order g: at i = 17, g = (5 *
    // 17 + 1) % 16 = 6.
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (b & d) | (c & ~d);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    // The new b uses all four registers before they rotate one place, so these assignments must
    // follow it.
    uint32_t rotated = b + RotateLeft(a + f + kSine[i] + x[g], kShift[i]);
    a = d;
    d = c;
    c = b;
    b = rotated;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

void MD5_CTX::Update(const uint8_t* data, size_t size) {
  if (size == 0) return;
  // Bytes already waiting in pending_, worked out from the count so far: after 70 bytes bitCount_
  // is 560, so 6 are waiting.
  size_t used = static_cast<size_t>((bitCount_ / 8) % 64);
  bitCount_ += static_cast<uint64_t>(size) * 8;
  if (used) {
    size_t take = size < 64 - used ? size : 64 - used;
    std::memcpy(pending_ + used, data, take);
    data += take;
    size -= take;
    // The block is still short of 64 bytes; the rest waits for the next call or for Final.
    if (used + take < 64) return;
    Transform(pending_);
  }
  for (; size >= 64; data += 64, size -= 64) Transform(data);
  if (size) std::memcpy(pending_, data, size);
}

void MD5_CTX::Final(uint8_t digest[kDigestSize]) {
  uint8_t length[8];
  // The length is captured before padding, since the padding's own Update calls also add to
  // bitCount_.
  for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(bitCount_ >> (8 * i));
  static const uint8_t kPadding[64] = {0x80};
  size_t used = static_cast<size_t>((bitCount_ / 8) % 64);
  // Padding of 0x80 then zeros stops 56 bytes into a block, leaving room for the 8-byte length:
  // with 10 bytes waiting it adds 46, with 60 it adds 60 and spills into a second block.
  Update(kPadding, used < 56 ? 56 - used : 120 - used);
  Update(length, 8);
  for (int i = 0; i < 4; ++i) StoreLittle(state_[i], digest + 4 * i);
  Init();
}

void ComputeMD5(const uint8_t* data, size_t size, uint8_t digest[MD5_CTX::kDigestSize]) {
  MD5_CTX context;
  context.Update(data, size);
  context.Final(digest);
}
