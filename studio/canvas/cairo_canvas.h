// The canvas on cairo and pango: everything of one paint goes into one
// off-screen image, copied to the target once when the paint ends.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>

#include "studio/canvas/canvas.h"

class BVCanvas_Cairo final : public BVCanvas {
 public:
  BVCanvas_Cairo() = default;
  ~BVCanvas_Cairo() override { End(); }
  BVCanvas_Cairo(const BVCanvas_Cairo&) = delete;
  BVCanvas_Cairo& operator=(const BVCanvas_Cairo&) = delete;

  // Ends a previous use, then draws into a fresh width x height image. The target
  // may be null: the picture is then dropped at the end.
  void Begin(cairo_t* target, int32_t x, int32_t y, int32_t width, int32_t height);
  // Copies the image to the target at (x, y) and frees it; harmless when not begun.
  void End();

  void DrawLine(const BVPen& pen, BVPoint from, BVPoint to) override;
  void DrawImageRect(const BVImage* image, const BVRect& rect) override;
  void DrawImageAt(const BVImage* image, BVPoint at) override;
  void DrawEllipse(const BVPen& pen, const BVRect& bounds) override;
  void FillEllipse(const BVBrush& brush, const BVRect& bounds) override;
  void DrawRect(const BVPen& pen, const BVRect& rect) override;
  void FillRect(const BVBrush& brush, const BVRect& rect) override;
  void DrawRoundRect(const BVPen& pen, const BVRect& rect, int32_t rx, int32_t ry) override;
  void FillRoundRect(const BVBrush& brush, const BVRect& rect, int32_t rx, int32_t ry) override;
  void DrawText(const char* text, const BVRect& layout, const BVFont& font, int32_t horizontal,
                int32_t vertical) override;
  void PrepareText(const char* text, const BVRect& layout, const BVFont& font) override;
  void MeasureText(const char* text, const BVFont& font, const BVRect& layout, BVRect& bounds) override;
  void DrawPolygon(const BVPen& pen, const BVPoint* points, int32_t count) override;
  void FillPolygon(const BVBrush& brush, const BVPoint* points, int32_t count) override;

  // The last failure (a cairo status or one of ours); kept, never reported.
  int32_t GetLastStatus() const { return lastStatus_; }
  bool IsBegun() const { return cr_ != nullptr; }

 private:
  enum Status : int32_t { kOk = 0, kInvalidParameter = 2, kFontFamilyNotFound = 14 };

  void Fail(int32_t status) { lastStatus_ = status; }
  void SetSource(BVColor color);
  // False, nothing set, when the brush paints nothing.
  bool SetBrush(const BVBrush& brush);
  void SetLinePen(const BVPen& pen);
  void SetShapePen(const BVPen& pen);
  void SetPlainPen(const BVPen& pen);
  void RectPath(const BVRect& rect);
  void EllipsePath(const BVRect& bounds);
  // False when the plain rectangle stands in for the round one.
  bool RoundRectPath(const BVRect& rect, int32_t rx, int32_t ry);
  void PolygonPath(const BVPoint* points, int32_t count);
  void ArrowHead(const BVPen& pen, BVPoint from, BVPoint to);
  void Stroke();
  void Fill();
  enum PenKind { kPlainPen, kShapePen };
  // Around the path: save, pen or brush, and restore; a brush that paints nothing
  // leaves the path unfilled.
  void StrokePath(const BVPen& pen, PenKind kind, const std::function<void()>& path);
  void FillPath(const BVBrush& brush, const std::function<void()>& path);

  cairo_t* target_ = nullptr;
  int32_t x_ = 0;
  int32_t y_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  int32_t lastStatus_ = kOk;
};
