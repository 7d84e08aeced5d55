// The canvas's shapes, pens, brushes and images on cairo. Pixel centres sit on
// whole coordinates, so strokes are drawn half a pixel in: a 1-pixel frame at
// x = 10 covers exactly column 10, and a frame (x, y, w, h) spans w + 1 columns.
#include "studio/canvas/cairo_canvas.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "studio/canvas/canvas_image.h"

namespace {

// Offset added to stroke coordinates: a 1-pixel line at x = 10 is stroked at 10.5, so it covers
// 10..11, exactly column 10, instead of half of columns 9 and 10.
constexpr double kStroke = 0.5;
// Strokes start half a pixel in; so do their dashes, which then cover whole pixels.
constexpr double kDashPhase = 0.5;

// Pen widths below one pixel draw the thinnest line.
double PenWidth(const BVPen& pen) { return pen.width < 1 ? 1.0 : static_cast<double>(pen.width); }

}  // namespace

// Ends any earlier paint first, so that paint's image reaches its own target before the fields are
// replaced; negative sizes become 0. If the surface cannot be made, cairo_create gives a context
// already in error, so the one status check covers both.
void BVCanvas_Cairo::Begin(cairo_t* target, int32_t x, int32_t y, int32_t width, int32_t height) {
  End();
  target_ = target;
  x_ = x;
  y_ = y;
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
  cr_ = cairo_create(surface_);
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_DEFAULT);
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) Fail(cairo_status(cr_));
}

void BVCanvas_Cairo::End() {
  if (!cr_) return;
  // Pending drawing must reach the pixels before they are copied out.
  cairo_surface_flush(surface_);
  // With a null target or a failed image, the picture is freed without a copy.
  if (target_ && cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS) {
    // A plain copy: the target takes the image's pixels, alpha included.
    cairo_save(target_);
    cairo_rectangle(target_, x_, y_, width_, height_);
    // The clip is needed because SOURCE would otherwise also clear the target outside the image's
    // area.
    cairo_clip(target_);
    cairo_set_operator(target_, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(target_, surface_, x_, y_);
    cairo_paint(target_);
    cairo_restore(target_);
  }
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
  // Clearing the pointers makes End harmless to call twice and makes IsBegun false.
  cr_ = nullptr;
  surface_ = nullptr;
  target_ = nullptr;
}

void BVCanvas_Cairo::SetSource(BVColor color) {
  // Channel bytes map to cairo's 0..1 range, e.g. 128 gives about 0.502.
  cairo_set_source_rgba(cr_, color.r / 255.0, color.g / 255.0, color.b / 255.0, color.a / 255.0);
}

bool BVCanvas_Cairo::SetBrush(const BVBrush& brush) {
  if (brush.kind == BVBrush::kSolidBrush) {
    SetSource(brush.color1);
    return true;
  }
  if (brush.kind != BVBrush::kLinearGradient) return false;
  if (brush.start.x == brush.end.x && brush.start.y == brush.end.y) {
    // A gradient needs a direction.
    Fail(kInvalidParameter);
    return false;
  }
  cairo_pattern_t* gradient = cairo_pattern_create_linear(brush.start.x, brush.start.y, brush.end.x, brush.end.y);
  const BVColor& a = brush.color1;
  const BVColor& b = brush.color2;
  cairo_pattern_add_color_stop_rgba(gradient, 0, a.r / 255.0, a.g / 255.0, a.b / 255.0, a.a / 255.0);
  cairo_pattern_add_color_stop_rgba(gradient, 1, b.r / 255.0, b.g / 255.0, b.b / 255.0, b.a / 255.0);
  // Tiled: the ramp starts again beyond the end point.
  cairo_pattern_set_extend(gradient, CAIRO_EXTEND_REPEAT);
  // cairo_set_source keeps its own reference, so the destroy below drops only the one made here.
  cairo_set_source(cr_, gradient);
  cairo_pattern_destroy(gradient);
  return true;
}

// Butt caps keep line ends on the end points, and miter joins keep rectangle corners square. The
// empty dash leaves the pen solid unless a caller adds a pattern.
void BVCanvas_Cairo::SetPlainPen(const BVPen& pen) {
  SetSource(pen.color);
  cairo_set_line_width(cr_, PenWidth(pen));
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
  cairo_set_dash(cr_, nullptr, 0, 0);
}

void BVCanvas_Cairo::SetLinePen(const BVPen& pen) {
  SetPlainPen(pen);
  if (pen.dash != BVPen::kDash) return;
  const double width = PenWidth(pen);
  double dashes[4];
  for (int i = 0; i < 4; ++i) {
    if (!std::isfinite(pen.pattern[i]) || pen.pattern[i] <= 0) {
      // A pattern with an empty or negative part is refused; the pen stays solid.
      Fail(kInvalidParameter);
      return;
    }
    // The pattern is given in pen widths, e.g. {2, 1, 2, 1} at width 3 gives dashes of {6, 3, 6,
    // 3} pixels.
    dashes[i] = pen.pattern[i] * width;
  }
  cairo_set_dash(cr_, dashes, 4, kDashPhase);
}

// Unlike SetLinePen, the pattern comes from fixed unit lengths, not from pen.pattern. An unknown
// dash value is recorded as a failure and the pen stays solid.
void BVCanvas_Cairo::SetShapePen(const BVPen& pen) {
  SetPlainPen(pen);
  static constexpr double kDashes[] = {3, 1};
  static constexpr double kDots[] = {1, 4};
  static constexpr double kDashDots[] = {3, 1, 1, 1};
  static constexpr double kDashDotDots[] = {3, 1, 1, 1, 1, 1};
  const double* unit = nullptr;
  int count = 0;
  switch (pen.dash) {
    case BVPen::kDash: unit = kDashes; count = 2; break;
    case BVPen::kDot: unit = kDots; count = 2; break;  // one drawn, four left out
    case BVPen::kDashDot: unit = kDashDots; count = 4; break;
    case BVPen::kDashDotDot: unit = kDashDotDots; count = 6; break;
    case BVPen::kSolid: return;
    default: Fail(kInvalidParameter); return;
  }
  const double width = PenWidth(pen);
  double dashes[6];
  // The units are scaled by the width, e.g. kDashDot at width 2 gives {6, 2, 2, 2}.
  for (int i = 0; i < count; ++i) dashes[i] = unit[i] * width;
  cairo_set_dash(cr_, dashes, count, kDashPhase);
}

// An error context stays in error and ignores later drawing, so after the first failure the status
// is only recorded again.
void BVCanvas_Cairo::Stroke() {
  cairo_stroke(cr_);
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) Fail(cairo_status(cr_));
}

void BVCanvas_Cairo::Fill() {
  cairo_fill(cr_);
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) Fail(cairo_status(cr_));
}

void BVCanvas_Cairo::RectPath(const BVRect& rect) { cairo_rectangle(cr_, rect.x, rect.y, rect.width, rect.height); }

// A zero side would make the scale below singular, so a degenerate rectangle is drawn instead. The
// arc is a unit circle under a scaled matrix; restoring the matrix before the stroke keeps the pen
// width from being stretched with it. For example, bounds (0, 0, 20, 10) give centre (10, 5) and
// radii 10 and 5.
void BVCanvas_Cairo::EllipsePath(const BVRect& bounds) {
  if (bounds.width == 0 || bounds.height == 0) {
    RectPath(bounds);
    return;
  }
  cairo_save(cr_);
  cairo_translate(cr_, bounds.x + bounds.width / 2.0, bounds.y + bounds.height / 2.0);
  cairo_scale(cr_, bounds.width / 2.0, bounds.height / 2.0);
  cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr_);
}

bool BVCanvas_Cairo::RoundRectPath(const BVRect& rect, int32_t rx, int32_t ry) {
  // For example, rx = ry = 10 on a 10 x 20 rectangle gives 10 >= 10, so the plain rectangle is
  // drawn and false is returned.
  if (std::min(rx, ry) >= std::min(rect.width, rect.height)) {
    RectPath(rect);
    return false;
  }
  const double x = rect.x;
  const double y = rect.y;
  const double r = x + rect.width;
  const double b = y + rect.height;
  // Each corner is a Bezier curve whose two control points sit on the corner.
  cairo_new_sub_path(cr_);
  cairo_move_to(cr_, x, b - ry);
  cairo_line_to(cr_, x, y + ry);
  cairo_curve_to(cr_, x, y, x, y, x + rx, y);
  cairo_line_to(cr_, r - rx, y);
  cairo_curve_to(cr_, r, y, r, y, r, y + ry);
  cairo_line_to(cr_, r, b - ry);
  cairo_curve_to(cr_, r, b, r, b, r - rx, b);
  cairo_line_to(cr_, x + rx, b);
  cairo_curve_to(cr_, x, b, x, b, x, b - ry);
  cairo_close_path(cr_);
  return true;
}

// Needs at least one point; the callers check this. The closing segment joins the last point to
// the first, so two points draw a line there and back.
void BVCanvas_Cairo::PolygonPath(const BVPoint* points, int32_t count) {
  cairo_move_to(cr_, points[0].x, points[0].y);
  for (int32_t i = 1; i < count; ++i) cairo_line_to(cr_, points[i].x, points[i].y);
  cairo_close_path(cr_);
}

// Runs after the matrix is reset, so the half-pixel shift is added to the tip by hand to match the
// stroked line. The head length is max(6, 3 * width). Its base is perpendicular to the line, half
// the length to each side. For a line to (20, 5) pointing right at width 1: tip (20.5, 5.5), base
// corners (14.5, 8.5) and (14.5, 2.5). A zero-length line has no direction and gets no head. The
// fill uses the pen colour left by SetLinePen.
void BVCanvas_Cairo::ArrowHead(const BVPen& pen, BVPoint from, BVPoint to) {
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  const double length = std::hypot(dx, dy);
  if (length == 0) return;
  const double ux = dx / length;
  const double uy = dy / length;
  const double head = std::max(6.0, 3 * PenWidth(pen));
  const double tipX = to.x + kStroke;
  const double tipY = to.y + kStroke;
  const double baseX = tipX - ux * head;
  const double baseY = tipY - uy * head;
  cairo_set_dash(cr_, nullptr, 0, 0);
  cairo_move_to(cr_, tipX, tipY);
  cairo_line_to(cr_, baseX - uy * head / 2, baseY + ux * head / 2);
  cairo_line_to(cr_, baseX + uy * head / 2, baseY - ux * head / 2);
  cairo_close_path(cr_);
  Fill();
}

void BVCanvas_Cairo::DrawLine(const BVPen& pen, BVPoint from, BVPoint to) {
  if (!cr_) return;
  cairo_save(cr_);
  SetLinePen(pen);
  cairo_translate(cr_, kStroke, kStroke);
  cairo_move_to(cr_, from.x, from.y);
  cairo_line_to(cr_, to.x, to.y);
  Stroke();
  // The canvas context never gets another transform, so identity here only undoes the half-pixel
  // shift before the head is drawn.
  cairo_identity_matrix(cr_);
  if (pen.cap == BVPen::kArrow) ArrowHead(pen, from, to);
  cairo_restore(cr_);
}

void BVCanvas_Cairo::DrawImageRect(const BVImage* image, const BVRect& rect) {
  if (!cr_ || !image || !image->IsValid()) return;
  const int32_t width = image->GetWidth();
  const int32_t height = image->GetHeight();
  // Empty sizes are rejected before they can become a division by zero or a singular scale.
  if (width <= 0 || height <= 0 || rect.width == 0 || rect.height == 0) return;
  cairo_save(cr_);
  cairo_translate(cr_, rect.x, rect.y);
  // Maps the image onto the rectangle, e.g. a 10 x 10 image into a 20 x 5 rectangle scales by 2
  // and 0.5.
  cairo_scale(cr_, static_cast<double>(rect.width) / width, static_cast<double>(rect.height) / height);
  cairo_set_source_surface(cr_, image->GetSurface(), 0, 0);
  // PAD repeats the edge pixels, so filtering at the borders does not fade to transparent.
  cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
  cairo_rectangle(cr_, 0, 0, width, height);
  Fill();
  cairo_restore(cr_);
}

void BVCanvas_Cairo::DrawImageAt(const BVImage* image, BVPoint at) {
  if (!cr_ || !image || !image->IsValid()) return;
  cairo_save(cr_);
  cairo_set_source_surface(cr_, image->GetSurface(), at.x, at.y);
  // The rectangle limits the fill to the image's own area at its natural size.
  cairo_rectangle(cr_, at.x, at.y, image->GetWidth(), image->GetHeight());
  Fill();
  cairo_restore(cr_);
}

void BVCanvas_Cairo::StrokePath(const BVPen& pen, PenKind kind, const std::function<void()>& path) {
  if (!cr_) return;
  cairo_save(cr_);
  if (kind == kShapePen) {
    SetShapePen(pen);
  } else {
    SetPlainPen(pen);
  }
  // The translate comes after the pen is set and before the path, so only the geometry shifts. The
  // restore then drops the pen, dash and shift together.
  cairo_translate(cr_, kStroke, kStroke);
  path();
  Stroke();
  cairo_restore(cr_);
}

// Fills get no half-pixel shift, so they cover the pixel area exactly: FillRect (10, 10, 5, 5)
// covers columns 10 to 14, while DrawRect of the same rectangle covers 10 to 15.
void BVCanvas_Cairo::FillPath(const BVBrush& brush, const std::function<void()>& path) {
  if (!cr_) return;
  cairo_save(cr_);
  if (SetBrush(brush)) {
    path();
    Fill();
  }
  cairo_restore(cr_);
}

void BVCanvas_Cairo::DrawEllipse(const BVPen& pen, const BVRect& bounds) {
  // Ellipses take the plain pen, so their outline is always solid.
  StrokePath(pen, kPlainPen, [&] { EllipsePath(bounds); });
}

void BVCanvas_Cairo::FillEllipse(const BVBrush& brush, const BVRect& bounds) {
  FillPath(brush, [&] { EllipsePath(bounds); });
}

void BVCanvas_Cairo::DrawRect(const BVPen& pen, const BVRect& rect) {
  StrokePath(pen, kShapePen, [&] { RectPath(rect); });
}

void BVCanvas_Cairo::FillRect(const BVBrush& brush, const BVRect& rect) {
  FillPath(brush, [&] { RectPath(rect); });
}

void BVCanvas_Cairo::DrawRoundRect(const BVPen& pen, const BVRect& rect, int32_t rx, int32_t ry) {
  StrokePath(pen, kShapePen, [&] { RoundRectPath(rect, rx, ry); });
}

void BVCanvas_Cairo::FillRoundRect(const BVBrush& brush, const BVRect& rect, int32_t rx, int32_t ry) {
  FillPath(brush, [&] { RoundRectPath(rect, rx, ry); });
}

void BVCanvas_Cairo::DrawPolygon(const BVPen& pen, const BVPoint* points, int32_t count) {
  if (!cr_) return;
  // At least two points are needed; a null or shorter list is recorded as a failure and draws
  // nothing.
  if (!points || count < 2) {
    Fail(kInvalidParameter);
    return;
  }
  StrokePath(pen, kPlainPen, [&] { PolygonPath(points, count); });
}

void BVCanvas_Cairo::FillPolygon(const BVBrush& brush, const BVPoint* points, int32_t count) {
  if (!cr_) return;
  if (!points || count < 3) {
    Fail(kInvalidParameter);
    return;
  }
  cairo_save(cr_);
  SetSource(brush.color1);
  // Even-odd leaves self-overlapping parts unfilled, e.g. the centre of a five-pointed star; the
  // restore puts the default rule back.
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
  PolygonPath(points, count);
  Fill();
  cairo_restore(cr_);
}
