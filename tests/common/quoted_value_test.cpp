// Names and values as error texts quote them: short, never half a character, marked when cut.
#include "common/quoted_value.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// kQuotedBytes + 1 bytes showing "(201 bytes)" means at most 200 bytes are shown before the mark,
// and the mark gives the whole length.
TEST(QuotedValue, ALongValueIsCutAtACharacterEndAndMarked) {
  const std::string mib(1 << 20, '"');
  std::string wide = "x";
  for (int i = 0; i < 100; ++i) wide += "錯";  // E5 65: 201 bytes in all
  // wide is "x" and 100 two-byte characters; cutting at 200 bytes would end inside the hundredth
  // character, so 199 are shown. A lone lead byte is written out as \xE5, which is four shown
  // bytes; after 198 a's that makes 202, over the most, so the cut comes before it while the mark
  // still counts 199.
  struct {
    const char* what;
    std::string value;
    std::string quoted;
  } cases[] = {
      {"short", "Order", "Order"},
      {"empty", "", ""},
      {"exactly the most", std::string(kQuotedBytes, 'a'), std::string(kQuotedBytes, 'a')},
      {"one byte more", std::string(kQuotedBytes + 1, 'a'), std::string(kQuotedBytes, 'a') + "...(201 bytes)"},
      {"a MiB of quotes", mib, std::string(kQuotedBytes, '"') + "...(1048576 bytes)"},
      {"no character is cut in two", wide, wide.substr(0, 199) + "...(201 bytes)"},
      {"a cut lead byte at the end is written out", "title\xE5", "title\\xE5"},
      {"a lead byte before a byte that is no trail", "a\xE5,b", "a\\xE5,b"},
      {"a written-out lead byte counts as shown", std::string(kQuotedBytes - 2, 'a') + "\xE5",
       std::string(kQuotedBytes - 2, 'a') + "...(199 bytes)"},
  };
  for (const auto& c : cases) EXPECT_EQ(QuotedValue(c.value), c.quoted) << c.what;
  EXPECT_EQ(QuotedName(nullptr), "(null)");
  EXPECT_EQ(QuotedName("p"), "p");
}

}  // namespace
