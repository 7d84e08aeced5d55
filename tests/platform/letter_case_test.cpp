/*
 * Tests case changing and case-insensitive comparison on GBK text, where a character takes two
 * bytes and its second byte may equal an ASCII letter. Only single-byte ASCII letters may change
 * or fold; both bytes of a character stay as they are, even when the character straddles an
 * eight-byte word or a lead byte stands alone at the end. Comparisons are checked both ways round
 * for their sign and for agreement with EqualNoCase, on counted texts that hold zero bytes and on
 * prefixes bounded by a byte count.
 */
#include "platform/letter_case.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using platform::LetterCase;

// text is taken by value, so whatever ChangeCase writes through text.data() lands in this copy,
// never in the caller's string.
std::string Changed(std::string text, LetterCase to) {
  platform::ChangeCase(text, to, text.data());
  return text;
}

// 關 is EA 50 ("P" as its second byte), 阷 is EA 70 ("p"), 說 is D5 66 ("f").
TEST(LetterCase, OnlyAsciiLettersChangeNeverTheSecondByteOfACharacter) {
  struct {
    const char* what;
    std::string text;
    std::string lower;
    std::string upper;
  } cases[] = {
      {"ASCII", "Name_1", "name_1", "NAME_1"},
      {"a character whose second byte is a letter", "關說", "關說", "關說"},
      {"letters around characters", "A關b說C", "a關b說c", "A關B說C"},
      // The lead byte ends the first eight-byte word, its second byte starts the next.
      {"a character across the word boundary", "ABCDEFG關HIJ", "abcdefg關hij", "ABCDEFG關HIJ"},
      {"a lead byte at the end", "Ab\xEA", "ab\xEA", "AB\xEA"},
      {"empty", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Changed(c.text, LetterCase::kLower), c.lower) << c.what;
    EXPECT_EQ(Changed(c.text, LetterCase::kUpper), c.upper) << c.what;
    // ChangesCase must be true exactly when the change gives a different text, so it is false for
    // the all-character case and for empty input.
    EXPECT_EQ(platform::ChangesCase(c.text, LetterCase::kLower), c.text != c.lower) << c.what;
    EXPECT_EQ(platform::ChangesCase(c.text, LetterCase::kUpper), c.text != c.upper) << c.what;
  }
}

TEST(LetterCase, ComparisonFoldsLettersButNotCharacters) {
  struct {
    const char* what;
    std::string a;
    std::string b;
    int sign;
  } cases[] = {
      {"letters of either case", "Chk_Grid", "chk_grid", 0},
      {"two characters one letter apart", "關", "阷", -1},
      {"the same after a character", "說X", "說x", 0},
      {"a character and letters", "x關", "X關", 0},
      {"shorter first", "ab", "ABC", -1},
      {"a character sorts after ASCII as a signed byte does", "a", "\xEA\x50", 1},
      {"empty", "", "", 0},
  };
  // 關 (EA 50) against 阷 (EA 70): folding the second bytes would make them equal, but they stay
  // unfolded and 0x50 < 0x70 gives -1. For "a" against EA 50, 0xEA read as a signed byte is -22,
  // below 0x61, so sign 1.
  for (const auto& c : cases) {
    const int forward = platform::CompareNoCase(c.a.c_str(), c.b.c_str());
    const int backward = platform::CompareNoCase(c.b.c_str(), c.a.c_str());
    // Reduced to -1, 0 or 1 so that only the sign is compared, and swapping the arguments must
    // flip it.
    EXPECT_EQ((forward > 0) - (forward < 0), c.sign) << c.what;
    EXPECT_EQ((backward > 0) - (backward < 0), -c.sign) << c.what;
    EXPECT_EQ(platform::EqualNoCase(c.a.c_str(), c.b.c_str()), c.sign == 0) << c.what;
    EXPECT_EQ(platform::EqualNoCase(std::string_view(c.a), std::string_view(c.b)), c.sign == 0) << c.what;
  }
}

// A counted text may hold a zero byte: the bytes after it still count.
TEST(LetterCase, CountedTextsCompareEveryByteAZeroToo) {
  using namespace std::string_view_literals;
  struct {
    std::string_view a;
    std::string_view b;
    bool equal;
  } cases[] = {
      {"Ab\0c"sv, "aB\0C"sv, true},
      {"ab\0c"sv, "ab\0d"sv, false},
      {"ab\0"sv, "ab"sv, false},
      {"\xEA\0x"sv, "\xEA\0X"sv, true},  // a zero after a lead byte
      {"\xEA\0x"sv, "\xEA\0y"sv, false},
  };
  // Each case runs both ways round. "ab\0" against "ab" shows that the length counts even when the
  // extra byte is zero.
  for (const auto& c : cases) {
    EXPECT_EQ(platform::EqualNoCase(c.a, c.b), c.equal) << c.a;
    EXPECT_EQ(platform::EqualNoCase(c.b, c.a), c.equal) << c.a;
  }
}

TEST(LetterCase, ABoundedComparisonComparesPrefixes) {
  struct {
    const char* text;
    const char* prefix;
    size_t n;
    bool equal;
  } cases[] = {
      {"CHK_關_1", "chk_關", 6, true},
      {"chk_阷_2", "chk_關", 6, false},
      {"WHERE id=1", "where", 5, true},
      {"wher", "where", 5, false},  // a text that ends first
      {"x關", "x阷", 2, true},      // the bound falls after the lead byte
  };
  // For x關 against x阷 with n = 2, the bound stops after x and the shared lead byte EA, before the
  // differing second bytes, so they are equal. "wher" ends before 5 bytes, so it differs from
  // "where".
  for (const auto& c : cases) {
    EXPECT_EQ(platform::CompareNoCase(c.text, c.prefix, c.n) == 0, c.equal) << c.text;
    EXPECT_EQ(platform::EqualNoCase(c.text, c.prefix, c.n), c.equal) << c.text;
  }
}

}  // namespace
