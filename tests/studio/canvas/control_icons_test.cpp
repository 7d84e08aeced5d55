// The toolbox icons beside the sample control definitions.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "canvas_fixture.h"
#include "studio/model/control_definitions.h"

namespace {

// Loads the sample control definitions from VY_SAMPLES_DIR. Each definition with designable "1"
// must name an icon PNG in the same folder that loads, is 16 by 16, and has more than 8 pixels not
// within 10 of white. Every checked icon is drawn at 64 by 64 into a sheet saved as control_icons.
TEST(ControlIcons, EveryDesignableDefinitionNamesASixteenPixelIcon) {
  const std::string folder = std::string(VY_SAMPLES_DIR) + "/studio/Controls/";
  xobject<ControlDefinitions> definitions(new ControlDefinitions);
  definitions->LoadFolder(folder.c_str());
  ASSERT_GT(definitions->GetCount(), 0);
  int32_t shown = 0;
  Painted sheet(8 * 72, 4 * 72);
  for (int32_t i = 0; i < definitions->GetCount(); ++i) {
    const SConfig::SBody& definition = *definitions->GetAt(i);
    if (definition.GetAttr("designable") != "1") continue;
    const std::string type = definition.GetAttr("type").c_str();
    const std::string icon = definition.GetAttr("icon").c_str();
    ASSERT_FALSE(icon.empty()) << type;
    std::unique_ptr<BVImage> image(BVImage::LoadPng(folder + icon));
    ASSERT_TRUE(image) << icon;
    EXPECT_EQ(image->GetWidth(), 16) << icon;
    EXPECT_EQ(image->GetHeight(), 16) << icon;
    int drawn = 0;
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 16; ++x)
        if (!Near(image->PixelAt(x, y), kWhite, 10)) ++drawn;
    EXPECT_GT(drawn, 8) << icon << " is blank";
    // Icon n goes to column n % 8 and row n / 8, inset 4 pixels in its 72-pixel cell. Example: n 9
    // lands at (76, 76).
    sheet.canvas().DrawImageRect(image.get(), {shown % 8 * 72 + 4, shown / 8 * 72 + 4, 64, 64});
    ++shown;
  }
  sheet.Save("control_icons");
}

}  // namespace
