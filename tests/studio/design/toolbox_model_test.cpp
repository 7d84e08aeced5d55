// What the toolbox lists and what its drags carry.
#include "studio/design/toolbox_model.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Parses the text and adds the bodies d0, d1, d2 and so on, in order, stopping at the first
// missing index. Each definition's index therefore equals its dN number, and a gap in the
// numbering drops every body after it.
xobject<ControlDefinitions> Definitions(const char* text) {
  xobject<ControlDefinitions> definitions(new ControlDefinitions);
  SConfig config;
  config.Parse(text);
  for (int32_t i = 0;; ++i) {
    xobject<SConfig::SBody> body = config.FindPath(sstring::FromFormat("d%d", i));
    if (!body) break;
    definitions->AddDefinition(body);
  }
  return definitions;
}

TEST(ToolboxModelTest, CategoriesHiddenDefinitionsAndIcons) {
  // Bodies without a category (d0, d4), and d3 with its named category, are all listed under the
  // default category, which comes first. Among the designable values, only a literal 0 hides a
  // definition. The values 00, no and the empty string all keep it listed, so C is the only hidden
  // body.
  xobject<ControlDefinitions> definitions = Definitions(
      "d0 { type:A displayname:a }"
      "d1 { type:B displayname:b cat:Basic icon:b.png }"
      "d2 { type:C displayname:c designable:0 cat:Basic }"
      "d3 { type:D displayname:d cat:未分组 designable:00 }"
      "d4 { type:E displayname:e designable:no }"
      "d5 { type:F displayname:f cat:Basic designable:\"\" }");
  const std::vector<ToolboxCategory> categories = BuildToolbox(*definitions, "/icons/");
  ASSERT_EQ(categories.size(), 2u);
  EXPECT_EQ(categories[0].name, kDefaultCategory);
  ASSERT_EQ(categories[0].entries.size(), 3u);
  EXPECT_EQ(categories[0].entries[0].definition, 0);
  EXPECT_EQ(categories[0].entries[1].definition, 3);
  EXPECT_EQ(categories[0].entries[2].definition, 4);
  EXPECT_TRUE(categories[0].entries[0].iconPath.empty());
  EXPECT_EQ(categories[1].name, "Basic");
  ASSERT_EQ(categories[1].entries.size(), 2u);
  EXPECT_EQ(categories[1].entries[0].displayName, "b");
  // The icon attribute is appended to the directory passed to BuildToolbox. A body without an icon
  // gets an empty path.
  EXPECT_EQ(categories[1].entries[0].iconPath, "/icons/b.png");
  EXPECT_EQ(categories[1].entries[1].definition, 5);
  // Hidden from the tree, still found by type.
  EXPECT_TRUE(definitions->FindDefinition("C"));
}

TEST(ToolboxModelTest, DragTokenNamesADefinitionOfThisProcessOnly) {
  xobject<ControlDefinitions> definitions = Definitions("d0 { type:A } d1 { type:B }");
  const std::string token = EncodeDragToken(1);
  // The token is always exactly 8 bytes. The length checks in the cases below depend on this.
  ASSERT_EQ(token.size(), 8u);
  xobject<SConfig::SBody> found = DecodeDragToken(token.data(), token.size(), *definitions);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->GetAttr("type"), "B");

  std::string foreign = token;
  // Flipping bits in the first byte gives a token this process did not issue, so it must not
  // decode even though its other bytes are unchanged.
  foreign[0] = static_cast<char>(foreign[0] ^ 0x5A);
  const std::string unknown = EncodeDragToken(2);
  const std::string negative = EncodeDragToken(-1);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {{"another process", foreign},
               {"an index past the definitions", unknown},
               {"a negative index", negative},
               {"too short", token.substr(0, 4)},
               {"too long", token + "x"},
               {"an address-sized block", std::string(4, '\0')},
               {"nothing", std::string()}};
  for (const Case& c : cases) {
    EXPECT_FALSE(DecodeDragToken(c.bytes.data(), c.bytes.size(), *definitions)) << c.name;
  }
  // A null pointer with a nonzero length must also decode to nothing.
  EXPECT_FALSE(DecodeDragToken(nullptr, 8, *definitions));
}

}  // namespace
