// The UTF-8 test that decides how a page source without a byte-order mark is read.
#include <gtest/gtest.h>

#include <string>

#include "common/page_source.h"

namespace {

TEST(PageSource, Utf8TextNeedsCompleteSequencesAndAHighByte) {
  const struct {
    std::string bytes;
    bool utf8;
  } cases[] = {
      {"plain ascii", false},
      {"", false},
      {"\xE4\xB8\xAD\xE6\x96\x87", true},
      {"a\xE4\xB8", false},            // ends inside a sequence
      {"\x80" "abc", false},           // a continuation byte first
      {"\xC3\x28", false},             // a lead byte without its continuation
      {"\xF8\x88\x80\x80\x80", true},  // the old five-byte form
      {"\xD6\xD0\xCE\xC4", false},     // 中文 in code page 936
      {"\xD2\xBB\xD0\xA9", true},      // 一些 in code page 936: its bytes are also UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(IsUtf8Text(c.bytes), c.utf8) << c.bytes;
}

}  // namespace
