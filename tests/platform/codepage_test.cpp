#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace {

TEST(Codepage, ChineseLiteralsCompileToGbkBytes) {
  const char text[] = "内存溢出";
  const unsigned char expected[] = {0xC4, 0xDA, 0xB4, 0xE6, 0xD2, 0xE7, 0xB3, 0xF6, 0};
  ASSERT_EQ(sizeof text, sizeof expected);
  EXPECT_EQ(0, memcmp(text, expected, sizeof expected));
}

TEST(Codepage, GbkRoundTripsThroughUtf16AndUtf8) {
  const std::string gbk = "a内存b";
  EXPECT_EQ(platform::AnsiToWide(gbk), u"a内存b");
  EXPECT_EQ(platform::WideToAnsi(u"a内存b"), gbk);
  EXPECT_EQ(platform::AnsiToUtf8(gbk), std::string(u8"a\u5185\u5b58b", u8"a\u5185\u5b58b" + 8));
  EXPECT_EQ(platform::Utf8ToAnsi(platform::AnsiToUtf8(gbk)), gbk);
}

TEST(Codepage, UnmappableCharactersBecomeOneQuestionMarkEach) {
  // A Thai letter and an emoji (a surrogate pair) have no GBK form.
  EXPECT_EQ(platform::WideToAnsi(u"x\u0e01y\U0001F600z"), "x?y?z");
  // A lone trail byte in GBK input, and malformed UTF-8.
  EXPECT_EQ(platform::AnsiToWide("a\xff" "b"), u"a?b");
  EXPECT_EQ(platform::Utf8ToAnsi("a\xc3(b"), "a?(b");
}

TEST(Codepage, Utf8Validity) {
  EXPECT_TRUE(platform::IsValidUtf8("plain"));
  EXPECT_TRUE(platform::IsValidUtf8("\xe5\x86\x85"));
  EXPECT_FALSE(platform::IsValidUtf8("\xe5\x86"));       // truncated
  EXPECT_FALSE(platform::IsValidUtf8("\xc0\xaf"));       // overlong
  EXPECT_FALSE(platform::IsValidUtf8("\xed\xa0\x80"));   // surrogate
  EXPECT_FALSE(platform::IsValidUtf8("\xc4\xda"));       // GBK, not UTF-8
}

TEST(Codepage, BackslashesBecomeSlashesButNotInsideACharacter) {
  std::string path = "a\\b\x95\x5c\\c";  // 0x95 0x5C is one character
  platform::ToForwardSlashes(path);
  EXPECT_EQ(path, "a/b\x95\x5c/c");
}

}  // namespace
