#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/script_string_impl.h"
#include "common/sstring.h"
#include "common/string_blocks.h"

namespace {

// Strings that share blocks keep their own texts and counts, whatever order they go in;
// the blocks go with the last of their strings (the sanitizer build sees a leak or a
// use after free).
TEST(StringBlocks, StringsLiveAndDieOnTheirOwn) {
  std::vector<IScriptString*> strings;
  std::vector<std::string> texts;
  {
    StringBlocks blocks;
    for (int i = 0; i < 2000; ++i) {
      // Some longer than a block, so those get a block of their own.
      const std::string text =
          i % 500 == 7 ? std::string(StringBlocks::kBlockBytes + i, 'x') : "piece" + std::to_string(i);
      IScriptString* s = blocks.Make(text);
      ASSERT_NE(s, nullptr);
      s->AddRef();
      strings.push_back(s);
      texts.push_back(text);
    }
    EXPECT_EQ(blocks.Make(""), nullptr);
  }
  std::vector<size_t> order(strings.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  for (size_t i : order) {
    EXPECT_EQ(std::string(strings[i]->c_str()), texts[i]);
    // A changed text moves out of the block; the block's room is never freed alone.
    if (i % 3 == 0) strings[i]->Assign(("changed" + std::to_string(i) + std::string(100, 'y')).c_str());
    if (i % 5 == 0) strings[i]->AddRef(), strings[i]->Release();
    EXPECT_EQ(strings[i]->Release(), 0);
  }
}

// A string in a block reads as one of the system's strings, its text and length without
// a call, also once a change has moved its text out of the block.
TEST(StringBlocks, StringsReadAsTheSystemsOwn) {
  for (const bool engine : {false, true}) {
    sstring::UseEngineStrings(engine);
    StringBlocks blocks;
    IScriptString* s = blocks.Make("piece");
    s->AddRef();
    EXPECT_EQ(SystemString(s), s);
    EXPECT_EQ(StringView(s), "piece");
    s->Assign("a longer text than the piece");
    EXPECT_EQ(StringView(s), "a longer text than the piece");
    EXPECT_EQ(s->Release(), 0);
  }
  sstring::UseEngineStrings(false);
}

TEST(StringBlocks, MakerGoingFirstOrLastFreesTheBlock) {
  sstring kept;
  {
    StringBlocks blocks;
    kept.AssignPointer(blocks.Make("kept"));
    sstring dropped;
    dropped.AssignPointer(blocks.Make("dropped"));
  }
  EXPECT_EQ(kept, "kept");
  {
    StringBlocks blocks;
    sstring only;
    only.AssignPointer(blocks.Make("only"));
    only.Reset();  // the maker still holds the block
    sstring after;
    after.AssignPointer(blocks.Make("after"));
    EXPECT_EQ(after, "after");
  }
}

}  // namespace
