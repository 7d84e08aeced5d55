/*
 * Checks ComputeMD5 against known digests, and checks that feeding MD5_CTX the same bytes in
 * 13-byte pieces gives the same digest as one call. Hex prints a digest as two lowercase hex
 * digits per byte.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "script/runtime/md5.h"

namespace {

std::string Hex(const uint8_t* digest) {
  std::string text;
  char pair[3];
  for (int i = 0; i < MD5_CTX::kDigestSize; ++i) {
    // pair holds two digits and the terminator, so snprintf never truncates a byte.
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    text += pair;
  }
  return text;
}

std::string DigestOf(const std::string& text) {
  uint8_t digest[MD5_CTX::kDigestSize];
  ComputeMD5(reinterpret_cast<const uint8_t*>(text.data()), text.size(), digest);
  return Hex(digest);
}

// The test suite of RFC 1321, appendix A.5.
TEST(MD5, GivesTheReferenceDigests) {
  const struct {
    const char* input;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(DigestOf(c.input), c.digest) << '"' << c.input << '"';
}

// Pieces that straddle the 64-byte blocks and the 56-byte padding edge give the one-call result.
TEST(MD5, PiecewiseUpdatesMatchOneCall) {
  // 55 bytes plus the padding byte fit the 56-byte edge of one block, while 56 and 63 force a
  // second padding block. 64, 65, 119, 120 and 200 sit on or across block edges.
  for (size_t size : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 200u}) {
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>(i * 7 + 3);
    MD5_CTX context;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    // Pieces of 13 bytes with a shorter last one. For 64 bytes that is four pieces of 13 and one
    // of 12, so pieces straddle block boundaries.
    for (size_t at = 0; at < size; at += 13) context.Update(bytes + at, std::min<size_t>(13, size - at));
    uint8_t digest[MD5_CTX::kDigestSize];
    context.Final(digest);
    EXPECT_EQ(Hex(digest), DigestOf(text)) << size;
  }
}

}  // namespace
