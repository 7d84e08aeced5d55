// The cairo canvas: one copy per paint, pens and dashes, round rectangles,
// brushes, polygons, images and text.
#include <gtest/gtest.h>

#include <cstring>

#include "canvas_fixture.h"
#include "studio/canvas/control_drawing.h"

namespace {

// Builds a black solid pen with the given dash and cap and the dash pattern 3 on, 5 off, 3 on, 5
// off. The dash cases below expect this pattern to show only on a line with dash 1.
BVPen Pen(int32_t dash, int32_t cap = 0) {
  BVPen pen = SolidPen(kBlack);
  pen.dash = dash;
  pen.cap = cap;
  pen.pattern[0] = 3;
  pen.pattern[1] = 5;
  pen.pattern[2] = 3;
  pen.pattern[3] = 5;
  return pen;
}

// Copies at most sizeof face - 1 characters, so the last byte stays free for the terminator. Size
// is in pixels, as SizesArePixelsAndMeasuringReadsBoldOnly checks. Style is a bit set such as
// BVFont::kBold.
BVFont Face(const char* face, float size = 12, int32_t style = 0) {
  BVFont font;
  std::strncpy(font.face, face, sizeof font.face - 1);
  font.size = size;
  font.style = style;
  return font;
}

// The canvas paints into its own buffer between Begin and End. At End it copies that buffer to the
// target at the Begin offset, clipped to the given width and height: the 10 by 10 fill lands on
// columns and rows 5..14. A second End and drawing after End are both expected to do nothing.
TEST(CanvasCopy, ThePictureReachesTheTargetOnceAtTheEnd) {
  RasterTarget target(20, 20);
  BVCanvas_Cairo canvas;
  canvas.End();  // never begun: nothing happens
  canvas.Begin(target.GetContext(), 5, 5, 10, 10);
  canvas.FillRect(SolidBrush({255, 255, 0, 0}), {0, 0, 10, 10});
  // The target must still be transparent at (7, 7) before End, so drawing goes into the buffer
  // first.
  EXPECT_EQ(target.PixelAt(7, 7).a, 0) << "drawn straight onto the target";
  canvas.End();
  EXPECT_COLOR(target.PixelAt(5, 5), (BVColor{255, 255, 0, 0}));
  EXPECT_COLOR(target.PixelAt(14, 14), (BVColor{255, 255, 0, 0}));
  EXPECT_EQ(target.PixelAt(4, 4).a, 0) << "copied outside its rectangle";
  EXPECT_EQ(target.PixelAt(15, 15).a, 0);
  canvas.End();
  EXPECT_FALSE(canvas.IsBegun());
  canvas.DrawRect(SolidPen(kBlack), {0, 0, 5, 5});  // after the end: ignored
}

// Begin while a paint is open finishes that paint first. The fill reaches the first target, and
// the second target stays empty until its own End.
TEST(CanvasCopy, BeginEndsThePreviousPaint) {
  RasterTarget first(4, 4), second(4, 4);
  BVCanvas_Cairo canvas;
  canvas.Begin(first.GetContext(), 0, 0, 4, 4);
  canvas.FillRect(SolidBrush(kBlack), {0, 0, 4, 4});
  canvas.Begin(second.GetContext(), 0, 0, 4, 4);
  EXPECT_COLOR(first.PixelAt(1, 1), kBlack);
  EXPECT_EQ(second.PixelAt(1, 1).a, 0);
}

// A one-pixel frame at x 5 with width 10 marks columns 5 and 15 and leaves 4, 6 and 16 white. The
// right edge therefore sits at x + width, not at x + width - 1.
TEST(CanvasPens, OneThinFrameCoversItsEdgePixelsExactly) {
  Painted p(20, 20);
  p.canvas().DrawRect(SolidPen(kBlack), {5, 5, 10, 10});
  EXPECT_COLOR(p.At(5, 10), kBlack);
  EXPECT_COLOR(p.At(15, 10), kBlack);  // a frame spans width + 1 columns
  EXPECT_COLOR(p.At(4, 10), kWhite);
  EXPECT_COLOR(p.At(6, 10), kWhite);
  EXPECT_COLOR(p.At(16, 10), kWhite);
}

// Drawn pixels along a 40-pixel edge show which dash the pen got.
TEST(CanvasPens, DashesDependOnTheOperation) {
  // Each case bounds how many of the first 40 pixels on row 5 come out black; low and high leave
  // room for anti-aliased ends. Example: the 3-on, 5-off pattern has a period of 8, so 40 pixels
  // hold five periods and 15 drawn pixels, inside 14..17.
  struct Case {
    const char* name;
    bool line;
    int32_t dash;
    int low, high;
  } cases[] = {
      {"rectangle dotted", false, 2, 7, 10},       // one on, four off
      {"line ignores dotted", true, 2, 39, 40},    // solid
      {"line takes the pattern", true, 1, 14, 17}, // 3 on, 5 off
      {"rectangle dash style", false, 1, 29, 31},  // 3 on, 1 off, not the pattern
      {"rectangle dash-dot", false, 3, 25, 28},     // 3 on, 1 off, 1 on, 1 off
      {"rectangle dash-dot-dot", false, 4, 23, 26},
      {"rectangle solid", false, 0, 39, 40},
      {"line other dash", true, 3, 39, 40},
  };
  // Rectangles are 60 wide so that the 40 measured pixels lie on the top edge, clear of the
  // right-hand corner.
  for (const Case& c : cases) {
    Painted p(60, 20);
    if (c.line) {
      p.canvas().DrawLine(Pen(c.dash), {0, 5}, {40, 5});
    } else {
      p.canvas().DrawRect(Pen(c.dash), {0, 5, 60, 10});
    }
    // CountOther counts the pixels in the strip that are not within 80 of black. So 40 minus that
    // count is the number of pixels close to black.
    int drawn = 40 - p.CountOther({0, 5, 40, 1}, kBlack, 80);
    EXPECT_GE(drawn, c.low) << c.name;
    EXPECT_LE(drawn, c.high) << c.name;
  }
}

// A zero entry in the dash pattern makes the canvas report a non-zero last status. The line is
// still drawn solid: none of the 38 inner pixels differs from black.
TEST(CanvasPens, AnEmptyPatternLeavesTheLineSolid) {
  Painted p(50, 10);
  BVPen pen = Pen(1);
  pen.pattern[1] = 0;
  p.canvas().DrawLine(pen, {0, 5}, {40, 5});
  EXPECT_NE(p.canvas().GetLastStatus(), 0);
  EXPECT_EQ(p.CountOther({1, 5, 38, 1}, kBlack, 80), 0);
}

// Cap 4 adds an arrow head at the end point only; cap 0 adds none. The probe strips cover rows
// 7..8, above the line on row 10. The arrow head shows there only near the end at x 50, and never
// near the start at x 5.
TEST(CanvasPens, CapFourPutsAnArrowHeadOnTheEndOnly) {
  for (int32_t cap : {0, 4}) {
    Painted p(60, 20);
    p.canvas().DrawLine(Pen(0, cap), {5, 10}, {50, 10});
    // Above the line, just before its end.
    const bool head = p.CountOther({44, 7, 6, 2}, kWhite) > 0;
    EXPECT_EQ(head, cap == 4) << "cap " << cap;
    EXPECT_EQ(p.CountOther({5, 7, 6, 2}, kWhite), 0) << "no head at the start";
  }
}

// A radius at least as large as the rectangle's height draws square corners, so the corner pixel
// (x, y) is black. A smaller positive radius rounds that corner away, and radius 0 keeps it
// square. Each case runs through both DrawRoundRect and FillRoundRect.
TEST(CanvasRoundRect, RadiiNotSmallerThanTheShortSideGiveAPlainRectangle) {
  struct Case {
    BVRect r;
    int32_t radius;
    bool plain;
  } cases[] = {
      {{10, 10, 40, 6}, 7, true},   // 7 on 6 high
      {{10, 10, 40, 7}, 7, true},   // equal
      {{10, 10, 40, 20}, 7, false},
      {{10, 10, 40, 20}, 0, false}, // a zero radius still takes the path: square corners
  };
  for (const Case& c : cases) {
    for (bool fill : {false, true}) {
      Painted p(60, 40);
      if (fill) {
        p.canvas().FillRoundRect(SolidBrush(kBlack), c.r, c.radius, c.radius);
      } else {
        p.canvas().DrawRoundRect(SolidPen(kBlack), c.r, c.radius, c.radius);
      }
      // A tolerance of 60 still counts an anti-aliased corner pixel as black.
      const bool corner = Near(p.At(c.r.x, c.r.y), kBlack, 60);
      EXPECT_EQ(corner, c.plain || c.radius == 0) << c.r.height << " radius " << c.radius << " fill " << fill;
      EXPECT_COLOR(p.At(c.r.x + c.r.width / 2, c.r.y), kBlack);  // the top edge is there either way
    }
  }
}

// A dotted (dash 2) round frame must mark between 5 and 16 of the 30 top-edge pixels from x 15.
// The range is wide because the dots fall across pixel boundaries.
TEST(CanvasRoundRect, DottedRoundFrames) {
  Painted p(60, 40);
  BVPen pen = SolidPen(kBlack);
  pen.dash = 2;
  p.canvas().DrawRoundRect(pen, {5, 5, 50, 30}, 7, 7);
  // The curves shift the dots off whole pixels: count what is not white.
  const int marked = p.CountOther({15, 5, 30, 1}, kWhite);
  EXPECT_GE(marked, 5);
  EXPECT_LE(marked, 16);
}

// Brush kind 1 is a linear gradient from start to end that repeats past end, so color1's red shows
// again at x 21 and x 41. Kinds 2, -1 and 7 paint nothing with FillRect, FillEllipse or
// FillRoundRect. A gradient whose start equals its end also paints nothing.
TEST(CanvasBrushes, GradientsTileAndOtherKindsPaintNothing) {
  const BVColor red{255, 255, 0, 0}, blue{255, 0, 0, 255};
  BVBrush gradient;
  gradient.kind = 1;
  gradient.color1 = red;
  gradient.start = {0, 0};
  gradient.end = {20, 0};
  gradient.color2 = blue;
  {
    Painted p(60, 10);
    p.canvas().FillRect(gradient, {0, 0, 60, 10});
    // The first ramp runs from red at x 0 to blue at x 20. So x 1 is still mostly red and x 19
    // already mostly blue.
    EXPECT_GT(p.At(1, 5).r, 220);
    EXPECT_GT(p.At(19, 5).b, 200);
    EXPECT_GT(p.At(21, 5).r, 220) << "the ramp starts again past its end";
    EXPECT_GT(p.At(41, 5).r, 220);
  }
  for (int32_t kind : {2, -1, 7}) {
    BVBrush brush = SolidBrush(kBlack);
    brush.kind = kind;
    Painted p(30, 30);
    p.canvas().FillRect(brush, {0, 0, 30, 30});
    p.canvas().FillEllipse(brush, {0, 0, 30, 30});
    p.canvas().FillRoundRect(brush, {0, 0, 30, 30}, 5, 5);
    EXPECT_EQ(p.CountOther({0, 0, 30, 30}, kWhite), 0) << "kind " << kind;
  }
  {
    BVBrush still = gradient;
    still.end = still.start;
    Painted p(10, 10);
    p.canvas().FillRect(still, {0, 0, 10, 10});
    EXPECT_EQ(p.CountOther({0, 0, 10, 10}, kWhite), 0) << "a gradient without a direction";
  }
}

// Even with kind 5, FillPolygon fills with the brush's colour and the even-odd rule.
TEST(CanvasPolygons, FillIsEvenOddInColourOneWhateverTheKind) {
  // A five-pointed star drawn in one stroke: its centre is crossed twice.
  const BVPoint star[] = {{50, 5}, {79, 95}, {2, 39}, {98, 39}, {21, 95}};
  BVBrush brush = SolidBrush(kBlack);
  brush.kind = 5;
  Painted p(100, 100);
  p.canvas().FillPolygon(brush, star, 5);
  // The central pentagon is enclosed twice, so even-odd leaves (50, 52) white, while (50, 20),
  // inside a single tip, is black.
  EXPECT_COLOR(p.At(50, 52), kWhite);
  EXPECT_COLOR(p.At(50, 20), kBlack);
  p.canvas().FillPolygon(brush, star, 2);  // too few points: nothing
  // These calls have no checks after them: the test only requires them to return.
  p.canvas().FillPolygon(brush, nullptr, 5);
}

// DrawPolygon joins the last point back to the first. Only that closing segment, from (10, 50) to
// (10, 10), passes through (10, 30).
TEST(CanvasPolygons, DrawClosesTheOutline) {
  const BVPoint triangle[] = {{10, 10}, {50, 10}, {10, 50}};
  Painted p(60, 60);
  p.canvas().DrawPolygon(SolidPen(kBlack), triangle, 3);
  EXPECT_COLOR(p.At(10, 30), kBlack);  // the closing edge
  EXPECT_COLOR(p.At(30, 10), kBlack);
  EXPECT_COLOR(p.At(20, 20), kWhite);
}

// A 2 by 2 red image is made by painting a red canvas into a raster target and copying that
// target's surface onto the image. DrawImageRect stretches it over 20 by 20 at (10, 10),
// DrawImageAt draws it at its own 2 by 2 size at the origin, and null images draw nothing.
TEST(CanvasImages, StretchedOrAtTheirOwnSize) {
  BVImage image(2, 2);
  {
    RasterTarget source(2, 2);
    BVCanvas_Cairo c;
    c.Begin(source.GetContext(), 0, 0, 2, 2);
    c.FillRect(SolidBrush({255, 255, 0, 0}), {0, 0, 2, 2});
    c.End();
    // With the target's image as source, cairo_paint covers the whole 2 by 2 image surface; the
    // context is destroyed right after.
    cairo_t* cr = cairo_create(image.GetSurface());
    cairo_set_source_surface(cr, source.GetImage().GetSurface(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  Painted p(40, 40);
  p.canvas().DrawImageRect(&image, {10, 10, 20, 20});
  p.canvas().DrawImageAt(&image, {0, 0});
  p.canvas().DrawImageRect(nullptr, {0, 0, 40, 40});
  p.canvas().DrawImageAt(nullptr, {0, 0});
  EXPECT_COLOR(p.At(11, 11), (BVColor{255, 255, 0, 0}));
  EXPECT_COLOR(p.At(28, 28), (BVColor{255, 255, 0, 0}));
  EXPECT_COLOR(p.At(1, 1), (BVColor{255, 255, 0, 0}));
  EXPECT_COLOR(p.At(3, 3), kWhite);
  EXPECT_COLOR(p.At(35, 35), kWhite);
}

// Alignment 0 starts the text within 5 pixels of the left edge, 1 centres it and 2 pushes it
// right; 5 and -3 both place it like 2. first[i] holds the first inked column for aligns[i].
TEST(CanvasText, HorizontalAlignmentNearCentreFarAndAnyOtherAsFar) {
  const BVRect box{0, 0, 200, 30};
  int32_t first[5];
  const int32_t aligns[] = {0, 1, 2, 5, -3};
  for (int i = 0; i < 5; ++i) {
    Painted p(200, 30);
    p.canvas().DrawText("MMMM", box, Face("DejaVu Sans", 16), aligns[i], 1);
    first[i] = p.FirstInkColumn(box, kWhite);
  }
  EXPECT_GE(first[0], 0);
  EXPECT_LT(first[0], 5);
  // Centred text should start about halfway between the near and far starting columns, within 3
  // pixels.
  EXPECT_NEAR(first[1], (first[0] + first[2]) / 2, 3);
  EXPECT_LT(first[0], first[1]);
  EXPECT_LT(first[1], first[2]);
  EXPECT_EQ(first[3], first[2]) << "alignment 5 places like far";
  EXPECT_EQ(first[4], first[2]) << "a negative alignment places like far";
}

// Horizontal and vertical alignment 5 give a picture equal, pixel for pixel, to alignment 2 in
// both directions, with the text in the bottom-right quarter.
TEST(CanvasText, AlignmentFiveDrawsTheSamePictureAsTwo) {
  Painted two(120, 60), five(120, 60);
  two.canvas().DrawText("Ab", {0, 0, 120, 60}, CaptionFont(), 2, 2);
  five.canvas().DrawText("Ab", {0, 0, 120, 60}, CaptionFont(), 5, 5);
  EXPECT_TRUE(two.SameAs(five));
  EXPECT_GT(two.CountOther({60, 30, 60, 30}, kWhite), 0) << "far corner has the text";
}

// Vertical alignment 0, 1 and 2 put the top of a 20-pixel "M" above row 15, near row 45 and below
// row 75 of a 100-pixel box. tops[v] holds the first row with any non-white pixel, or -1 if there
// is none.
TEST(CanvasText, VerticalAlignment) {
  int32_t tops[3];
  for (int32_t v = 0; v < 3; ++v) {
    Painted p(40, 100);
    p.canvas().DrawText("M", {0, 0, 40, 100}, Face("DejaVu Sans", 20), 0, v);
    tops[v] = -1;
    for (int32_t y = 0; y < 100 && tops[v] < 0; ++y)
      if (p.CountOther({0, y, 40, 1}, kWhite) > 0) tops[v] = y;
  }
  EXPECT_LT(tops[0], 15);
  EXPECT_NEAR(tops[1], 45, 10);
  EXPECT_GT(tops[2], 75);
}

// CaptionFont must render these Chinese characters: status 0 and more than 20 inked pixels in the
// first 30 columns.
TEST(CanvasText, TheCaptionFaceFindsTheChineseStandIn) {
  Painted p(80, 30);
  p.canvas().DrawText("图片", {0, 0, 80, 30}, CaptionFont(), 0, 0);
  EXPECT_EQ(p.canvas().GetLastStatus(), 0);
  EXPECT_GT(p.CountOther({0, 0, 30, 30}, kWhite), 20);
}

// With a face fontconfig does not know, DrawText draws nothing and the last status turns non-zero.
// MeasureText overwrites box, which starts as {1, 2, 3, 4}, with an all-zero rectangle.
TEST(CanvasText, AFaceFontconfigLacksDrawsAndMeasuresNothing) {
  Painted p(80, 30);
  const BVFont unknown = Face("No Such Face Anywhere");
  p.canvas().DrawText("Text", {0, 0, 80, 30}, unknown, 0, 0);
  p.canvas().PrepareText("Text", {0, 0, 80, 30}, unknown);
  BVRect box{1, 2, 3, 4};
  p.canvas().MeasureText("Text", unknown, {0, 0, 80, 30}, box);
  EXPECT_EQ(box, (BVRect{}));
  EXPECT_NE(p.canvas().GetLastStatus(), 0);
  EXPECT_EQ(p.CountOther({0, 0, 80, 30}, kWhite), 0);
  p.canvas().DrawText("Text", {0, 0, 80, 30}, Face(""), 0, 0);
  EXPECT_EQ(p.CountOther({0, 0, 80, 30}, kWhite), 0) << "an empty face";
}

// MeasureText places its result at the given rectangle's x and y. At size 20 the height is 20..29,
// so sizes are pixels. Only the bold bit widens the result: bits 2, 4 and 8 together measure
// exactly like regular. Size 40 doubles the width, within a tenth.
TEST(CanvasText, SizesArePixelsAndMeasuringReadsBoldOnly) {
  Painted p(10, 10);
  const BVRect wide{3, 4, 1000, 1000};
  BVRect regular, bold, others, big;
  p.canvas().MeasureText("Measure me", Face("DejaVu Sans", 20), wide, regular);
  p.canvas().MeasureText("Measure me", Face("DejaVu Sans", 20, BVFont::kBold), wide, bold);
  p.canvas().MeasureText("Measure me", Face("DejaVu Sans", 20, 2 | 4 | 8), wide, others);
  p.canvas().MeasureText("Measure me", Face("DejaVu Sans", 40), wide, big);
  EXPECT_EQ(regular.x, 3);
  EXPECT_EQ(regular.y, 4);
  EXPECT_GE(regular.height, 20);
  EXPECT_LT(regular.height, 30);
  EXPECT_GT(bold.width, regular.width);
  EXPECT_EQ(others, regular);
  EXPECT_NEAR(big.width, 2 * regular.width, regular.width / 10);
}

// Underline and strikeout each change the drawn pixels and differ from each other, although
// measuring ignores them.
TEST(CanvasText, StyleFlagsChangeTheDrawnPicture) {
  const BVRect box{0, 0, 100, 30};
  Painted plain(100, 30), underlined(100, 30), struck(100, 30);
  plain.canvas().DrawText("abc", box, Face("DejaVu Sans", 16), 0, 0);
  underlined.canvas().DrawText("abc", box, Face("DejaVu Sans", 16, BVFont::kUnderline), 0, 0);
  struck.canvas().DrawText("abc", box, Face("DejaVu Sans", 16, BVFont::kStrikeout), 0, 0);
  EXPECT_FALSE(plain.SameAs(underlined));
  EXPECT_FALSE(plain.SameAs(struck));
  EXPECT_FALSE(underlined.SameAs(struck));
}

// Text is clipped to its rectangle. The box {10, 10, 20, 12} ends at column 29 and row 21, and
// nothing may appear from column 31 or from row 23. The size-0 "W" at x 60 falls inside the region
// that must stay white.
TEST(CanvasText, TextStaysInsideItsRectangleAndSizeZeroDrawsNothing) {
  Painted p(100, 40);
  p.canvas().DrawText("WWWWWWWWWWWW", {10, 10, 20, 12}, Face("DejaVu Sans", 12), 0, 0);
  p.canvas().DrawText("W", {60, 0, 40, 40}, Face("DejaVu Sans", 0), 0, 0);
  EXPECT_GT(p.CountOther({10, 10, 20, 12}, kWhite), 0);
  EXPECT_EQ(p.CountOther({31, 0, 69, 40}, kWhite), 0);
  EXPECT_EQ(p.CountOther({0, 23, 100, 17}, kWhite), 0);
}

// One of each primitive is drawn and saved under the name canvas_primitives. Each place must hold
// at least atLeast non-white pixels, and the gaps between the places must hold none.
TEST(CanvasPictures, SampleSheetShowsEveryPrimitiveInItsPlace) {
  Painted p(220, 120);
  BVCanvas& c = p.canvas();
  c.DrawRect(Pen(2), {5, 5, 60, 30});
  c.DrawRoundRect(SolidPen({255, 0, 128, 0}), {75, 5, 60, 30}, 7, 7);
  BVBrush gradient;
  gradient.kind = 1;
  gradient.color1 = {255, 255, 200, 0};
  gradient.end = {30, 30};
  gradient.color2 = {255, 0, 100, 255};
  c.FillEllipse(gradient, {145, 5, 60, 30});
  // Pen(1, 4) gives the 3-on, 5-off pattern with an arrow head at (200, 50).
  c.DrawLine(Pen(1, 4), {5, 50}, {200, 50});
  const BVPoint star[] = {{40, 60}, {60, 115}, {15, 80}, {65, 80}, {20, 115}};
  c.FillPolygon(SolidBrush({255, 200, 0, 0}), star, 5);
  c.DrawText("宋体 12 px", {80, 60, 130, 20}, CaptionFont(), 0, 1);
  c.DrawText("right", {80, 85, 130, 20}, Face("DejaVu Sans", 14, BVFont::kUnderline), 2, 1);
  p.Save("canvas_primitives");
  struct Place {
    const char* what;
    BVRect rect;
    int atLeast;
  };
  // The rectangle boxes reach one pixel past each frame, since a frame covers x + width. Example:
  // {4, 4, 63, 33} spans 4..66 and 4..36 around a frame on 5..65 and 5..35.
  const Place places[] = {
      {"rectangle", {4, 4, 63, 33}, 30},   {"rounded rectangle", {74, 4, 63, 33}, 30},
      {"gradient ellipse", {145, 5, 60, 30}, 900}, {"dotted line", {4, 49, 198, 3}, 40},
      {"star", {15, 60, 51, 56}, 500},    {"text", {80, 60, 130, 20}, 30},
      {"right-aligned text", {80, 85, 130, 20}, 30},
  };
  for (const Place& place : places) EXPECT_GE(p.CountOther(place.rect, kWhite), place.atLeast) << place.what;
  // Nothing strays into the gaps between them.
  EXPECT_EQ(p.CountOther({0, 38, 220, 9}, kWhite), 0);
  // Columns 68..72 lie between the rectangle's right edge at 65 and the rounded rectangle's left
  // edge at 75. The earlier check covers rows 38..46, between the shapes ending at row 35 and the
  // line on row 50.
  EXPECT_EQ(p.CountOther({68, 0, 5, 38}, kWhite), 0);
}

}  // namespace
