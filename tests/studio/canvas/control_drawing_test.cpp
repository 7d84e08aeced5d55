// The designer pictures of the control classes, probed at a few pixels, and the
// selection marks.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "canvas_fixture.h"
#include "studio/canvas/control_drawing.h"
#include "tests/studio/model/model_fixtures.h"

namespace {

// Frame kinds a class can get. kRound leaves the corner pixel unpainted, and kInputBox frames only
// the lower input part.
enum class Frame { kNone, kSolid, kDotted, kDashDotDot, kRound, kInputBox };

// Expected picture for one drawstyle. An empty fill means the surface shows through, and
// frameColor's alpha blends it over whatever lies beneath.
struct ClassCase {
  const char* drawstyle;
  std::optional<BVColor> fill;
  Frame frame;
  BVColor frameColor;
};

// The last entry, "no such style", is expected to draw a white fill with a solid black frame.
const ClassCase kClasses[] = {
    {"form", kWhite, Frame::kSolid, kBlack},
    {"box", BVColor{255, 251, 249, 242}, Frame::kDotted, kBlack},
    {"formfields", kWhite, Frame::kSolid, kBlack},
    {"grid", BVColor{255, 241, 226, 248}, Frame::kSolid, kBlack},
    {"gridcolumn", BVColor{255, 217, 223, 247}, Frame::kSolid, kBlack},
    {"layout", BVColor{255, 239, 225, 247}, Frame::kSolid, kBlack},
    {"layoutrow", BVColor{255, 85, 48, 17}, Frame::kSolid, kBlack},
    {"layoutcolumn", BVColor{255, 233, 234, 239}, Frame::kSolid, kBlack},
    {"menu", BVColor{255, 189, 213, 217}, Frame::kSolid, kBlack},
    {"menuitem", BVColor{255, 157, 204, 166}, Frame::kSolid, kBlack},
    {"userholder", BVColor{255, 233, 190, 137}, Frame::kDashDotDot, kBlack},
    {"segment", std::nullopt, Frame::kRound, {200, 99, 99, 99}},
    {"button", BVColor{230, 244, 244, 244}, Frame::kRound, {250, 13, 67, 10}},
    {"vyrkel", BVColor{255, 199, 221, 241}, Frame::kSolid, kBlack},
    {"html", BVColor{255, 199, 221, 241}, Frame::kSolid, kBlack},
    {"javascript", BVColor{255, 199, 221, 241}, Frame::kSolid, kBlack},
    {"label", std::nullopt, Frame::kNone, kBlack},
    {"link", std::nullopt, Frame::kNone, kBlack},
    {"checkbox", std::nullopt, Frame::kNone, kBlack},
    {"image", BVColor{255, 137, 182, 140}, Frame::kSolid, kBlack},
    {"combo", kWhite, Frame::kSolid, kBlack},
    {"edit", BVColor{188, 230, 230, 230}, Frame::kInputBox, kBlack},
    {"submitarea", BVColor{200, 228, 252, 220}, Frame::kDotted, kBlack},
    {"usercontrol", BVColor{208, 0, 243, 0}, Frame::kRound, {200, 211, 136, 35}},
    {"formarea", kWhite, Frame::kDotted, {200, 109, 109, 109}},
    {"table", std::nullopt, Frame::kSolid, kBlack},
    {"row", std::nullopt, Frame::kNone, kBlack},
    {"cell", std::nullopt, Frame::kSolid, kBlack},
    {"tab", kWhite, Frame::kSolid, kBlack},
    {"stylegroup", kWhite, Frame::kSolid, kBlack},
    {"no such style", kWhite, Frame::kSolid, kBlack},
};

// The surface's own colour, so that unfilled controls show it.
constexpr BVColor kSurface{255, 216, 245, 218};
// Default control rectangle: x 20, y 15, 120 by 60, inside the 160 by 90 pictures, so its left
// edge is column 20.
constexpr VRect kPlace{20, 15, 120, 60};

// Makes a control with drawstyle as both its first and second argument, at place, named Name1,
// then sets its Caption property.
xobject<VControlBase> Captioned(const char* drawstyle, const char* caption, VRect place = kPlace) {
  xobject<VControlBase> control = MakeControl(drawstyle, drawstyle, place, "Name1");
  control->SetPropString("Caption", caption);
  return control;
}

// The true argument draws children too; ChildrenOnlyWhenAsked shows that false skips them. The
// origin is subtracted from control coordinates.
void Draw(Painted& p, const xobject<VControlBase>& control, int32_t originX = 0, int32_t originY = 0) {
  DrawControl(*control, p.canvas(), originX, originY, true);
}

// For each class, (30, 65) lies inside the control, clear of captions. Column 20 from row 16
// through row 73 is the left edge, and marked counts how many of those 58 pixels are within 30 of
// the frame colour over the surface. A dotted frame marks 8..15 of them, dash-dot-dot 30..40.
TEST(ControlDrawing, EachClassDrawsItsFillAndFrame) {
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(c.drawstyle);
    Painted p(160, 90, kSurface);
    Draw(p, Captioned(c.drawstyle, "Cap"));
    // Inside, clear of captions, buttons and round corners.
    EXPECT_COLOR(p.At(30, 65), c.fill ? Over(kSurface, *c.fill) : kSurface);
    // Row 62 is low enough to miss rounded corners and the caption half of an edit.
    const BVColor edge = p.At(20, 62);
    const int marked = 58 - p.CountOther({20, 16, 1, 58}, Over(kSurface, c.frameColor), 30);
    switch (c.frame) {
      case Frame::kNone:
        EXPECT_COLOR(edge, kSurface);
        EXPECT_COLOR(p.At(20, 15), kSurface);
        break;
      case Frame::kSolid:
        EXPECT_COLOR(edge, Over(kSurface, c.frameColor));
        EXPECT_COLOR(p.At(20, 15), Over(kSurface, c.frameColor));
        break;
      case Frame::kDotted:
        EXPECT_GE(marked, 8);
        EXPECT_LE(marked, 15);
        break;
      case Frame::kDashDotDot:
        EXPECT_GE(marked, 30);
        EXPECT_LE(marked, 40);
        break;
      case Frame::kRound:
        // A round frame lies over the fill, so its edge pixel blends frameColor over the filled
        // surface, while the corner (20, 15) is cut away by the rounding.
        EXPECT_COLOR(edge, Over(c.fill ? Over(kSurface, *c.fill) : kSurface, c.frameColor));
        EXPECT_FALSE(Near(p.At(20, 15), Over(kSurface, c.frameColor), 30)) << "a round corner";
        break;
      case Frame::kInputBox:
        // An edit frames only its lower input box, so column 20 at row 18 still shows the surface.
        EXPECT_COLOR(p.At(20, 18), kSurface) << "no frame around the caption half";
        break;
    }
  }
}

// All classes are laid out in six columns of 140 by 80 cells, each control at offset (10, 10) and
// sized 120 by 60, with the class name as caption. The result is saved as control_gallery.
// Example: 31 classes need (31 + 5) / 6 = 6 rows, a picture 480 pixels high.
TEST(ControlDrawing, GalleryShowsEveryClassInItsOwnBox) {
  constexpr int32_t kColumns = 6;
  const int32_t count = static_cast<int32_t>(std::size(kClasses));
  Painted p(kColumns * 140, (count + kColumns - 1) / kColumns * 80, kSurface);
  for (int32_t i = 0; i < count; ++i) {
    xobject<VControlBase> control =
        Captioned(kClasses[i].drawstyle, kClasses[i].drawstyle, {i % kColumns * 140 + 10, i / kColumns * 80 + 10, 120, 60});
    // These properties give usercontrol and submitarea their path, method and action texts to
    // draw.
    control->SetPropString("PathName", "users/panel.ui");
    control->SetPropString("Method", "post");
    control->SetPropString("Action", "save.aspx");
    Draw(p, control);
  }
  p.Save("control_gallery");
  for (int32_t i = 0; i < count; ++i) {
    const std::string drawstyle = kClasses[i].drawstyle;
    const int32_t left = i % kColumns * 140, top = i / kColumns * 80;
    // Every class shows in its own box (a row only through its cells)...
    const int shown = p.CountOther({left + 10, top + 10, 120, 60}, kSurface, 10);
    // The row class alone draws nothing beyond a tolerance of 10 in its box, since it has no cells
    // here.
    if (drawstyle == "row") EXPECT_EQ(shown, 0) << drawstyle;
    else EXPECT_GT(shown, 100) << drawstyle;
    // ...and nothing of it strays left of the box or below it.
    EXPECT_EQ(p.CountOther({left, top, 9, 80}, kSurface, 10), 0) << drawstyle;
    // The control ends at top + 70, where its frame lies, so any overflow below shows from row top
    // + 71. The strip left of it covers columns left..left + 8.
    EXPECT_EQ(p.CountOther({left, top + 71, 140, 9}, kSurface, 10), 0) << drawstyle;
  }
}

TEST(ControlDrawing, EmptyCaptionsShowTheirPlaceholders) {
  struct Case {
    const char* drawstyle;
    const char* placeholder;
  } cases[] = {{"label", "..."}, {"link", "http://"}, {"button", "..."}};
  for (const Case& c : cases) {
    Painted empty(160, 90), shown(160, 90);
    Draw(empty, Captioned(c.drawstyle, ""));
    Draw(shown, Captioned(c.drawstyle, c.placeholder));
    EXPECT_TRUE(empty.SameAs(shown)) << c.drawstyle;
    EXPECT_GT(empty.CountOther({21, 35, 100, 20}, kWhite), 0) << c.drawstyle;
  }
  Painted box(160, 90);
  Draw(box, Captioned("box", ""));
  // The box fill from kClasses, with a tolerance of 3, must fill the whole middle when the caption
  // is empty.
  EXPECT_EQ(box.CountOther({30, 25, 100, 40}, {255, 251, 249, 242}, 3), 0) << "an empty box shows nothing in its middle";
}

// Each case pairs two controls that must draw identical pictures. A checkbox draws like a label
// whose caption starts with "□". A usercontrol draws only the part of PathName after the last
// slash, so "a/b/panel.ui" and "/panel.ui" both draw as "panel.ui".
TEST(ControlDrawing, TextsBuiltFromProperties) {
  struct Case {
    const char* name;
    xobject<VControlBase> control;
    xobject<VControlBase> same;
  };
  auto withProp = [](const char* drawstyle, const char* prop, const char* value) {
    xobject<VControlBase> control = MakeControl(drawstyle, drawstyle, kPlace);
    control->SetPropString(prop, value);
    return control;
  };
  const Case cases[] = {
      {"check box: a white square before the caption", Captioned("checkbox", "Agree"), Captioned("label", "□Agree")},
      {"user control: after the last slash", withProp("usercontrol", "PathName", "a/b/panel.ui"),
       withProp("usercontrol", "PathName", "panel.ui")},
      {"user control: one slash", withProp("usercontrol", "PathName", "/panel.ui"),
       withProp("usercontrol", "PathName", "panel.ui")},
  };
  for (const Case& c : cases) {
    Painted a(160, 90), b(160, 90);
    Draw(a, c.control);
    Draw(b, c.same);
    EXPECT_TRUE(a.SameAs(b)) << c.name;
  }
  {
    Painted shown(160, 90), plain(160, 90), other(160, 90);
    Draw(shown, withProp("usercontrol", "PathName", "a/b/panel.ui"));
    Draw(other, withProp("usercontrol", "PathName", "a/b/other.ui"));
    // Two different names must differ, which shows the equal pictures above come from drawing the
    // name and not from drawing no text at all.
    EXPECT_FALSE(shown.SameAs(other)) << "the part after the slash is drawn at all";
  }
  {
    // "SubmitArea: ", the method, a space and the action, near/near in grey.
    xobject<VControlBase> area = MakeControl("submitarea", "submitarea", kPlace);
    area->SetPropString("Method", "post");
    area->SetPropString("Action", "go.aspx");
    // The hand-built picture must match pixel for pixel, so a change to the fill, the dash, the
    // font colour or the word order fails here.
    Painted drawn(160, 90), expected(160, 90);
    Draw(drawn, area);
    const BVRect r{20, 15, 120, 60};
    expected.canvas().FillRect(SolidBrush({200, 228, 252, 220}), r);
    BVPen dotted = SolidPen(kBlack);
    dotted.dash = BVPen::kDot;
    expected.canvas().DrawRect(dotted, r);
    BVFont grey = CaptionFont();
    grey.color = {200, 109, 109, 109};
    expected.canvas().DrawText("SubmitArea: post go.aspx", r, grey, BVCanvas::kNear, BVCanvas::kNear);
    EXPECT_TRUE(drawn.SameAs(expected));
  }
}

// The formarea label sits above the top edge at y 30, within rows 24..29, beginning 30 pixels
// right of x 10. Columns 11..38 above the edge stay at the surface colour.
TEST(ControlDrawing, FormAreaLabelSitsOnTheTopEdgeThirtyPixelsIn) {
  Painted p(200, 100, kSurface);
  Draw(p, MakeControl("formarea", "formarea", {10, 30, 150, 60}));
  EXPECT_GT(p.CountOther({40, 24, 60, 6}, kSurface), 5) << "label above the edge";
  EXPECT_EQ(p.CountOther({11, 20, 28, 10}, kSurface), 0) << "nothing in the first 30 pixels";
}

// inkRows counts rows inside an image control holding anything not within 40 of its fill. The
// expected text sizes match a quarter of the short side, rounded down: 40 gives 10, 80 gives 20,
// and 3 gives 0, which draws nothing.
TEST(ControlDrawing, ImageCaptionSizeFollowsTheShortSide) {
  auto inkRows = [](int32_t width, int32_t height) {
    Painted p(220, 220);
    Draw(p, MakeControl("image", "image", {0, 0, width, height}));
    const BVColor fill{255, 137, 182, 140};
    int rows = 0;
    for (int32_t y = 1; y < height; ++y)
      if (p.CountOther({1, y, width - 1, 1}, fill, 40) > 0) ++rows;
    return rows;
  };
  const int small = inkRows(200, 40);   // 10 pixels
  const int large = inkRows(80, 200);   // 20 pixels
  EXPECT_GT(small, 4);
  EXPECT_LE(small, 12);
  EXPECT_GT(large, small + 5);
  EXPECT_LE(large, 22);
  EXPECT_EQ(inkRows(200, 3), 0) << "a size of 0 draws no text";
}

// A 100-wide combo at x 10 gets a button whose fill covers columns 90..108 and whose frame ends at
// 109. A black arrow passes through (99, 22), and the control's own frame lies at x 110, which is
// x + width.
TEST(ControlDrawing, ComboButtonAndArrow) {
  Painted p(130, 40);
  Draw(p, MakeControl("combo", "combo", {10, 10, 100, 20}));
  const BVColor button = Over(kWhite, {192, 189, 189, 251});
  const BVColor buttonFrame = Over(button, {204, 13, 13, 176});
  EXPECT_COLOR(p.At(89, 15), kWhite) << "left of the button";
  EXPECT_COLOR(p.At(90, 15), buttonFrame);
  // The fill covers 19 columns; the frame's right edge lies over the white.
  EXPECT_COLOR(p.At(109, 15), Over(kWhite, {204, 13, 13, 176})) << "19 wide";
  EXPECT_COLOR(p.At(108, 15), button);
  EXPECT_COLOR(p.At(92, 13), button);
  EXPECT_COLOR(p.At(99, 22), kBlack) << "the arrow";
  EXPECT_COLOR(p.At(92, 27), button) << "beside the arrow's tip";
  EXPECT_COLOR(p.At(110, 15), kBlack) << "the control's own frame";
}

// An edit with Inline 1 puts its caption on the left 100 pixels and a 100-wide box from x + 100,
// framed at columns 110 and 210. Without Inline, the caption takes the top half and the box starts
// at row 25, half of height 30 below y 10.
TEST(ControlDrawing, EditSplitsIntoCaptionAndInputBox) {
  const BVColor boxFill = Over(kWhite, {188, 230, 230, 230});
  const BVColor boxFrame = Over(boxFill, {200, 33, 33, 33});
  {
    xobject<VControlBase> edit = Captioned("edit", "W", {10, 10, 201, 30});
    edit->SetPropInt("Inline", 1);
    Painted p(230, 50);
    Draw(p, edit);
    EXPECT_COLOR(p.At(109, 25), kWhite);
    EXPECT_COLOR(p.At(110, 25), boxFrame) << "box from x + 100";
    EXPECT_COLOR(p.At(160, 25), boxFill);
    EXPECT_COLOR(p.At(210, 25), boxFrame) << "100 wide";
    EXPECT_COLOR(p.At(211, 25), kWhite);
    EXPECT_GT(p.CountOther({10, 10, 100, 30}, kWhite), 0) << "caption on the left";
  }
  {
    Painted p(230, 50);
    Draw(p, Captioned("edit", "W", {10, 10, 201, 30}));
    EXPECT_COLOR(p.At(100, 24), kWhite);
    EXPECT_COLOR(p.At(100, 25), boxFrame) << "box in the bottom half";
    EXPECT_COLOR(p.At(100, 32), boxFill);
    EXPECT_GT(p.CountOther({10, 10, 201, 15}, kWhite), 0) << "caption on top";
  }
}

// A table with one row of two cells, the second cell holding a button at (55, 13). When the first
// cell spans two columns and the second is marked Spaned, the second cell's left edge at x 50 and
// its button are not drawn. Cells are framed but never filled.
TEST(ControlDrawing, TablesDrawTheirCellsAndCoveredCellsNothing) {
  for (bool covered : {false, true}) {
    SCOPED_TRACE(covered ? "covered" : "open");
    xobject<VControlBase> table = MakeControl("Table", "table", {10, 10, 80, 20});
    xobject<VControlBase> row = AddControl(table, "Row", "row", {0, 0, 80, 20});
    xobject<VControlBase> owner = AddControl(row, "Cell", "cell", {0, 0, covered ? 80 : 40, 20});
    xobject<VControlBase> cell = AddControl(row, "Cell", "cell", {40, 0, 40, 20});
    xobject<VControlBase> inside = AddControl(cell, "Button", "button", {5, 3, 30, 14});
    if (covered) {
      owner->SetPropInt("ColSpan", 2);
      cell->SetPropInt("Spaned", 1);
    }
    Painted p(100, 40, kSurface);
    Draw(p, table);
    EXPECT_COLOR(p.At(10, 20), kBlack) << "table frame";
    EXPECT_COLOR(p.At(50, 12), covered ? kSurface : kBlack) << "the cell's left edge";
    EXPECT_EQ(p.CountOther({52, 12, 30, 14}, kSurface) > 0, !covered) << "the cell's child";
    EXPECT_COLOR(p.At(30, 20), kSurface) << "cells are not filled";
  }
}

// With false as the last argument, only the form is drawn, not the image child at (10, 10).
TEST(ControlDrawing, ChildrenOnlyWhenAsked) {
  xobject<VControlBase> form = MakeControl("Form", "form", {0, 0, 100, 60});
  AddControl(form, "Image", "image", {10, 10, 40, 40});
  Painted with(100, 60), without(100, 60);
  DrawControl(*form, with.canvas(), 0, 0, true);
  DrawControl(*form, without.canvas(), 0, 0, false);
  EXPECT_COLOR(with.At(12, 12), (BVColor{255, 137, 182, 140}));
  EXPECT_COLOR(without.At(12, 12), kWhite);
}

// Origin (90, 190) moves the form at (100, 200) to (10, 10): its left frame lands on column 10 and
// its white fill lies inside it.
TEST(ControlDrawing, TheOriginMovesThePicture) {
  xobject<VControlBase> form = MakeControl("Form", "form", {100, 200, 50, 50});
  Painted p(40, 40, kSurface);
  DrawControl(*form, p.canvas(), 90, 190, true);
  EXPECT_COLOR(p.At(10, 20), kBlack);
  EXPECT_COLOR(p.At(9, 20), kSurface);
  EXPECT_COLOR(p.At(15, 15), kWhite);
}

// Drawing leaves each property it reads present on the control, with an empty string value, even
// if the property was missing before.
TEST(ControlDrawing, DrawingAddsThePropertiesItReads) {
  struct Case {
    const char* drawstyle;
    const char* prop;
  } cases[] = {{"box", "Caption"}, {"edit", "Inline"}, {"cell", "Spaned"}, {"usercontrol", "PathName"},
               {"submitarea", "Action"}};
  for (const Case& c : cases) {
    xobject<VControlBase> control = MakeControl(c.drawstyle, c.drawstyle, {0, 0, 30, 30});
    ASSERT_FALSE(control->HasProp(c.prop));
    Painted p(40, 40);
    Draw(p, control);
    EXPECT_TRUE(control->HasProp(c.prop)) << c.drawstyle;
    EXPECT_EQ(control->GetPropString(c.prop), sstring("")) << c.drawstyle;
  }
}

// Selection draws a grey 5-pixel frame around the control and blue-framed handles at the corners
// and edge midpoints. The handle fill is white unless the control is primary, and it then differs
// between locked and unlocked.
TEST(ControlSelection, FrameAndHandlesByPrimaryAndLock) {
  struct Case {
    const char* name;
    bool primary;
    bool locked;
    BVColor handle;
  } cases[] = {
      {"other selected", false, false, kWhite},
      {"other selected, locked", false, true, kWhite},
      {"primary, locked", true, true, {255, 175, 175, 175}},
      {"primary", true, false, {255, 128, 128, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xobject<VControlBase> control = MakeControl("Label", "label", {20, 20, 40, 30});
    Painted p(80, 80, kSurface);
    DrawControlSelection(*control, p.canvas(), 0, 0, c.primary, c.locked);
    const BVColor blue{255, 0, 0, 255};
    // Top-left handle: fill 15..19, frame 15..20.
    EXPECT_COLOR(p.At(17, 17), c.handle);
    EXPECT_COLOR(p.At(15, 17), blue);
    EXPECT_COLOR(p.At(20, 17), blue);
    // Bottom-right handle at (60, 50).
    EXPECT_COLOR(p.At(62, 52), c.handle);
    // Middle of the top edge: (20 + 40/2 - 2) = 38.
    EXPECT_COLOR(p.At(40, 17), c.handle);
    // Column 37 lies just left of the top-middle handle, which starts at 38, so the wide frame
    // shows there.
    EXPECT_COLOR(p.At(37, 17), Over(kSurface, {188, 205, 205, 205})) << "the wide grey frame";
    // The 5-pixel frame covers x - 4 .. x on the left side.
    EXPECT_COLOR(p.At(16, 28), Over(kSurface, {188, 205, 205, 205}));
    EXPECT_COLOR(p.At(20, 28), Over(kSurface, {188, 205, 205, 205}));
    EXPECT_COLOR(p.At(15, 28), kSurface);
    EXPECT_COLOR(p.At(21, 28), kSurface);
  }
}

}  // namespace
