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

// Text converted in pieces, cut anywhere (inside a character too), gives what the whole
// text gives: characters split between pieces, a lead byte before a byte that is no trail
// byte, a lone lead byte at the very end, bytes no character has.
TEST(Codepage, TextConvertedInPiecesGivesWhatTheWholeGives) {
  const std::string texts[] = {
      "a内存溢出b",                      // characters of two bytes
      "乗運\\x誠錦",                     // trail bytes of the value of a backslash
      "\x81" "a\xB0" "\x7F" "c",          // lead bytes before bytes that are no trail bytes
      "\xff" "x\x80" "y",                 // a byte no character has, and the euro sign's
      "end\xB0",                          // a lead byte alone at the end
      std::string(20000, 'a') + "内" + std::string(20000, 'b') + "存",  // runs longer than a buffer
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
    const std::string whole = platform::AnsiToUtf8(text);
    for (size_t cut = 0; cut <= text.size(); cut += cut < 64 ? 1 : 997) {
      for (size_t second : {cut, cut + 1, cut + 2}) {
        std::string out;
        platform::AnsiToUtf8Pieces pieces(
            [](void* to, const char* bytes, size_t n) { static_cast<std::string*>(to)->append(bytes, n); }, &out);
        const size_t end = std::min(second, text.size());
        pieces.Write(std::string_view(text).substr(0, cut));
        pieces.Write(std::string_view(text).substr(cut, end - cut));
        pieces.Write(std::string_view(text).substr(end));
        pieces.Finish();
        ASSERT_EQ(out, whole) << "cut at " << cut << " and " << end;
      }
    }
  }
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

// What MariaDB's gbk refuses, found by trying every byte pair on it: 0x80 and 0xFF alone, and
// a lead byte that no trail byte (0x40-0xFE but 0x7F) follows.
TEST(Codepage, StrayBytesAreReplacedWholeCharactersKept) {
  const struct {
    std::string text;
    std::string kept;
  } cases[] = {
      {"plain \x01 text", "plain \x01 text"},
      {"中文 \x81\x40 \xFE\xFE \x81\x5C", "中文 \x81\x40 \xFE\xFE \x81\x5C"},
      {"a\x80" "b\xFF", "a?b?"},
      {"\x81\x7F", "?\x7F"},
      {"\x81\x3F\x81", "??" "?"},
      {"\xD6\xD0\xD6", "\xD6\xD0?"},
      {"\xD6\xD6\xD0", "\xD6\xD6?"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::ReplaceStrayBytes(c.text), c.kept) << c.text;
}

}  // namespace
