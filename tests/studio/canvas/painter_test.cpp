// The painter's layers over a small document: background, controls, selection,
// drag preview, guides and rubber band.
#include <gtest/gtest.h>

#include <stdexcept>

#include "canvas_fixture.h"
#include "studio/canvas/ui_doc_painter.h"
#include "tests/studio/model/model_fixtures.h"

namespace {

// Colours the painted pixels are checked against. kPreview and kBand are only ever checked blended
// through Over onto the pixel beneath them, while kSurface and kGuide must match as they stand.
constexpr BVColor kSurface{255, 216, 245, 218};
constexpr BVColor kPreview{128, 0, 0, 200};
constexpr BVColor kGuide{255, 82, 98, 209};
constexpr BVColor kBand{128, 10, 120, 30};

// A form with one button, the button selected; the view at scroll 0, so the
// origin is (-1, -1) and a document point (X, Y) lands on pixel (X + 1, Y + 1).
class PainterTest : public ::testing::Test {
 protected:
  // Every test starts from the same document: the 200 x 150 form holds the 60 x 30 button at (50,
  // 50). The button is both selected and primary, so its handles are painted unless a test clears
  // the selection.
  PainterTest() {
    form = MakeControl("Form", "form", {0, 0, 200, 150}, "Form1");
    button = AddControl(form, "Button", "button", {50, 50, 60, 30}, "Button1");
    button->SetPropString("Caption", "OK");
    doc.SetForm(form);
    doc.SetSelected(button, true);
    doc.SetPrimary(button);
  }

  // FromDocument takes a snapshot of doc at the moment of the call, so every change to doc must
  // come before it. rubberBand goes into that snapshot and decides whether a drag is painted as a
  // band rather than as a preview.
  void Paint(Painted& p, bool rubberBand = false) {
    UIDocPainter painter{&p.canvas(), -1, -1, p.width(), p.height(), PaintState::FromDocument(doc, rubberBand)};
    painter.Paint();
  }

  // Besides the press and current points, the painter needs a hover that names the dragged control
  // and the part hit. Here that is always the button, on its body unless another code is given.
  void Drag(VPoint press, VPoint current, int32_t code = ControlHit::kBody) {
    doc.SetPressPoint(press);
    doc.SetCurrentPoint(current);
    doc.SetHover({code, button});
  }

  CUIDoc doc;
  xobject<VControlBase> form;
  xobject<VControlBase> button;
};

// A drag, a guide and the rubber band are all set, yet without a form no pixel of the 120 x 90
// canvas may differ from kSurface. So the black fill is entirely covered and nothing else is
// drawn.
TEST_F(PainterTest, WithoutAFormOnlyTheBackground) {
  doc.SetForm({});
  Drag({10, 10}, {40, 40});
  doc.SetGuideRect(CUIDoc::kLeftGuide, {5, 0, 5, 100});
  Painted p(120, 90, kBlack);
  Paint(p, true);
  EXPECT_EQ(p.CountOther({0, 0, 120, 90}, kSurface, 0), 0);
}

// The 260 x 200 canvas reaches past the form's 201 x 151 pixels, so (230, 180) is surface. Pixel
// (48, 48) is document (47, 47), just above and left of the button's corner at (50, 50), where the
// primary's handle lies.
TEST_F(PainterTest, TheSurfaceAroundTheFormIsPaleGreen) {
  Painted p(260, 200, kBlack);
  Paint(p);
  EXPECT_COLOR(p.At(230, 180), kSurface);
  EXPECT_COLOR(p.At(1, 1), kBlack) << "the form's frame at document (0, 0)";
  EXPECT_COLOR(p.At(10, 10), kWhite);
  EXPECT_COLOR(p.At(48, 48), (BVColor{255, 128, 128, 255})) << "the primary's handle";
  p.Save("painter_selected");
}

// Pixel (57, 76) is document (56, 75), inside the button's 50..110 by 50..80. Its colour with
// nothing dragged is the baseline for every case.
TEST_F(PainterTest, PreviewOnlyWhileUnlockedAndMoved) {
  Painted still(220, 170);
  Paint(still);
  const BVColor under = still.At(57, 76);  // inside the button, clear of its caption
  struct Case {
    const char* name;
    bool locked;
    VPoint press;
    VPoint current;
    bool band;
    bool preview;
  } cases[] = {
      {"one pixel", false, {60, 60}, {61, 60}, false, true},
      {"locked", true, {60, 60}, {61, 60}, false, false},
      {"not moved", false, {60, 60}, {60, 60}, false, false},
      {"no press", false, {-1, -1}, {61, 60}, false, false},
      {"press with one coordinate unset", false, {60, -1}, {61, 60}, false, false},
      {"rubber band", false, {60, 60}, {61, 60}, true, false},
  };
  for (const Case& c : cases) {
    // doc persists between cases, so the lock is set on every pass.
    doc.SetLocked(c.locked);
    Drag(c.press, c.current);
    Painted p(220, 170);
    Paint(p, c.band);
    if (c.preview) {
      // A one-pixel move shifts the preview to x 51, which still covers document (56, 75).
      EXPECT_COLOR(p.At(57, 76), Over(under, kPreview)) << c.name;
    } else {
      EXPECT_COLOR(p.At(57, 76), under) << c.name;
    }
  }
}

// The press at (110, 65) is the midpoint of the button's right edge. Moving 20 pixels right makes
// it 80 wide with its right edge at document 130. Pixel 125 is document 124, inside the new width;
// pixel 140 is document 139, outside it.
TEST_F(PainterTest, PreviewFollowsTheHandleBeingDragged) {
  // Dragging the right-middle handle 20 pixels right widens the preview only.
  Drag({110, 65}, {130, 65}, 5);
  Painted p(220, 170);
  Paint(p);
  EXPECT_COLOR(p.At(125, 70), Over(kWhite, kPreview)) << "over the form beside the button";
  EXPECT_COLOR(p.At(140, 70), kWhite) << "beyond the new right edge";
  p.Save("painter_mid_drag");
}

// Whichever corner the press is at, the band spans the same rectangle, document 10..40 by 10..30.
// Pixel (25, 20) is inside it and (45, 35) is outside. A press point of -1 paints exactly as if no
// drag were set.
TEST_F(PainterTest, RubberBandIsTheSameEitherWay) {
  doc.ClearSelection();
  Painted none(220, 170), forward(220, 170), backward(220, 170), unset(220, 170);
  Paint(none);
  Drag({10, 10}, {40, 30});
  Paint(forward, true);
  Drag({40, 30}, {10, 10});
  Paint(backward, true);
  Drag({-1, -1}, {40, 30});
  Paint(unset, true);
  EXPECT_TRUE(forward.SameAs(backward));
  EXPECT_COLOR(forward.At(25, 20), Over(kWhite, kBand));
  EXPECT_COLOR(forward.At(45, 35), kWhite);
  EXPECT_TRUE(unset.SameAs(none)) << "no band without a press point";
}

TEST_F(PainterTest, GuidesAreSkippedOnlyWhenLeftAndRightAreBothUnset) {
  doc.ClearSelection();
  doc.SetGuideRect(CUIDoc::kTopGuide, {-1, 20, 5, 20});
  doc.SetGuideRect(CUIDoc::kBottomGuide, {-1, 40, -1, 40});
  doc.SetGuideRect(CUIDoc::kLeftGuide, {150, -1, 150, 100});
  doc.SetGuideRect(CUIDoc::kRightGuide, {-1, 0, -1, 0});
  Painted p(220, 170);
  Paint(p);
  // The top guide at y 20 lands on pixel row 21 even though its left is -1.
  EXPECT_COLOR(p.At(2, 21), kGuide) << "left -1, right 5";
  EXPECT_EQ(p.CountOther({2, 41, 100, 1}, kWhite), 0) << "left and right -1";
  // 3 drawn, 5 left out down the vertical guide.
  const int drawn = 80 - p.CountOther({151, 10, 1, 80}, kGuide, 60);
  EXPECT_GE(drawn, 28);
  EXPECT_LE(drawn, 32);
}

// Locking changes the primary handle's colour. After a (2, 2) drag the preview starts at document
// 52, so the handle at 45..49 keeps its unlocked colour. Inside the button, (56, 56) shows the
// preview blended over the painted controls, so the preview is painted above them.
TEST_F(PainterTest, SelectionMarksLieOverTheControlsAndThePreviewOverThem) {
  doc.SetLocked(true);
  Painted locked(220, 170);
  Paint(locked);
  EXPECT_COLOR(locked.At(48, 48), (BVColor{255, 175, 175, 175})) << "locked primary handle";
  doc.SetLocked(false);
  Drag({60, 60}, {62, 62});
  Painted dragged(220, 170);
  Paint(dragged);
  // The top-left handle of the button (45..49) lies under the preview moved to 52.
  EXPECT_COLOR(dragged.At(48, 48), (BVColor{255, 128, 128, 255}));
  EXPECT_COLOR(dragged.At(56, 56), Over(locked.At(56, 56), kPreview));
}

TEST_F(PainterTest, AFailureEndsThePaintingQuietly) {
  // The state is built by hand so that trialRect can throw. A press, a current point and hover
  // code 1 make the painter call it while the guide is still waiting to be drawn.
  PaintState state = PaintState::FromDocument(doc, false);
  state.press = {60, 60};
  state.current = {70, 70};
  state.hoverCode = 1;
  state.guides[0] = {150, 0, 150, 140};
  state.trialRect = [](const xobject<VControlBase>&, int32_t, int32_t, int32_t) -> VRect {
    throw std::runtime_error("broken");
  };
  Painted p(220, 170);
  UIDocPainter painter{&p.canvas(), -1, -1, 220, 170, state};
  // The exception must not leave Paint. The handle painted earlier stays, and the column at
  // document x 150 stays white, so nothing is painted after the throw.
  EXPECT_NO_THROW(painter.Paint());
  EXPECT_COLOR(p.At(48, 48), (BVColor{255, 128, 128, 255})) << "drawn before the failure";
  EXPECT_EQ(p.CountOther({151, 2, 1, 100}, kWhite), 0) << "no guides after it";
}

TEST_F(PainterTest, AtRest) {
  doc.ClearSelection();
  Painted p(220, 170);
  Paint(p);
  // With nothing selected, the button's interior is a fixed colour blended over the white form.
  EXPECT_COLOR(p.At(56, 56), Over(kWhite, {230, 244, 244, 244}));
  p.Save("painter_at_rest");
}

}  // namespace
