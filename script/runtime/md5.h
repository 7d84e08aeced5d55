// MD5 (RFC 1321): the digest that closes a compiled image.
#pragma once

#include <cstddef>
#include <cstdint>

class MD5_CTX {
 public:
  static constexpr int kDigestSize = 16;

  MD5_CTX() { Init(); }
  virtual ~MD5_CTX() = default;

  void Init();
  void Update(const uint8_t* data, size_t size);
  // Writes the 16 bytes in the order RFC 1321 outputs them; the context starts over.
  void Final(uint8_t digest[kDigestSize]);

 private:
  void Transform(const uint8_t block[64]);

  uint32_t state_[4];
  uint64_t bitCount_;
  uint8_t pending_[64];
};

// The digest of a whole byte range in one call.
void ComputeMD5(const uint8_t* data, size_t size, uint8_t digest[MD5_CTX::kDigestSize]);
