// The small 2-D drawing interface the design surface is painted through: pens,
// brushes, fonts and the operations the painter and the controls call.
#pragma once

#include <cstdint>

struct BVPoint {
  int32_t x = 0;
  int32_t y = 0;
};

// x and y are the top-left corner.
struct BVRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const BVRect&) const = default;
};

// Alpha, red, green, blue.
struct BVColor {
  uint8_t a = 255;
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  bool operator==(const BVColor&) const = default;
};

constexpr BVColor kBlack{255, 0, 0, 0};
constexpr BVColor kWhite{255, 255, 255, 255};

struct BVPen {
  enum Dash : int32_t { kSolid = 0, kDash = 1, kDot = 2, kDashDot = 3, kDashDotDot = 4 };
  enum Cap : int32_t { kFlat = 0, kArrow = 4 };

  int32_t width = 1;
  BVColor color;
  // DrawLine: 1 takes `pattern`. DrawRect, DrawRoundRect: 2 is one on four off,
  // 0, 1, 3 and 4 the usual dash styles. Read by nothing else.
  int32_t dash = kSolid;
  // DrawLine only: 4 puts an arrow head on the end point.
  int32_t cap = kFlat;
  // Drawn, left out, drawn, left out; in pen widths.
  float pattern[4] = {0, 0, 0, 0};
};

struct BVBrush {
  enum Kind : int32_t { kSolidBrush = 0, kLinearGradient = 1 };

  // Any other kind paints nothing.
  int32_t kind = kSolidBrush;
  BVColor color1;
  BVPoint start;
  BVPoint end;
  BVColor color2;
};

struct BVFont {
  enum Style : int32_t { kBold = 1, kItalic = 2, kUnderline = 4, kStrikeout = 8 };

  // Zero-terminated, ANSI code page.
  char face[40] = {};
  // Pixels.
  float size = 12;
  int32_t style = 0;
  BVColor color;
};

// An ARGB picture that the image operations draw; defined with the cairo canvas.
class BVImage;

class BVCanvas {
 public:
  // Horizontal and vertical text alignment; any other value reads as far.
  enum Align : int32_t { kNear = 0, kCenter = 1, kFar = 2 };

  virtual ~BVCanvas() = default;

  virtual void DrawLine(const BVPen& pen, BVPoint from, BVPoint to) = 0;
  // Stretched into the rectangle; a null image draws nothing.
  virtual void DrawImageRect(const BVImage* image, const BVRect& rect) = 0;
  // At its own size, top-left at the point.
  virtual void DrawImageAt(const BVImage* image, BVPoint at) = 0;
  virtual void DrawEllipse(const BVPen& pen, const BVRect& bounds) = 0;
  virtual void FillEllipse(const BVBrush& brush, const BVRect& bounds) = 0;
  virtual void DrawRect(const BVPen& pen, const BVRect& rect) = 0;
  virtual void FillRect(const BVBrush& brush, const BVRect& rect) = 0;
  virtual void DrawRoundRect(const BVPen& pen, const BVRect& rect, int32_t rx, int32_t ry) = 0;
  virtual void FillRoundRect(const BVBrush& brush, const BVRect& rect, int32_t rx, int32_t ry) = 0;
  // The text is in the ANSI code page.
  virtual void DrawText(const char* text, const BVRect& layout, const BVFont& font, int32_t horizontal,
                        int32_t vertical) = 0;
  // Makes and drops what DrawText would use; draws nothing.
  virtual void PrepareText(const char* text, const BVRect& layout, const BVFont& font) = 0;
  // The box the text takes inside the layout rectangle, bold the only style read;
  // empty when the face is unknown.
  virtual void MeasureText(const char* text, const BVFont& font, const BVRect& layout, BVRect& bounds) = 0;
  virtual void DrawPolygon(const BVPen& pen, const BVPoint* points, int32_t count) = 0;
  // Solid colour 1 whatever the brush kind; even-odd rule.
  virtual void FillPolygon(const BVBrush& brush, const BVPoint* points, int32_t count) = 0;
};

// Helpers for the common records.
inline BVPen SolidPen(BVColor color, int32_t width = 1) {
  BVPen pen;
  pen.color = color;
  pen.width = width;
  return pen;
}

inline BVBrush SolidBrush(BVColor color) {
  BVBrush brush;
  brush.color1 = color;
  return brush;
}
