// Paints into an image and probes it: the helpers the canvas, drawing and painter
// tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "studio/canvas/cairo_canvas.h"
#include "studio/canvas/canvas_image.h"

inline void PrintTo(const BVColor& c, std::ostream* out) {
  *out << "(" << int(c.a) << ", " << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

// Colour over an opaque background, as the surface shows it.
inline BVColor Over(BVColor background, BVColor color) {
  auto mix = [&](uint8_t under, uint8_t over) {
    return static_cast<uint8_t>((over * color.a + under * (255 - color.a) + 127) / 255);
  };
  return {255, mix(background.r, color.r), mix(background.g, color.g), mix(background.b, color.b)};
}

inline bool Near(BVColor a, BVColor b, int tolerance = 3) {
  return std::abs(a.a - b.a) <= tolerance && std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

#define EXPECT_COLOR(actual, expected) EXPECT_PRED2([](BVColor a, BVColor b) { return Near(a, b); }, actual, expected)

// A canvas begun on an image of its own, filled with a background first.
class Painted {
 public:
  Painted(int32_t width, int32_t height, BVColor background = kWhite) : target_(width, height), width_(width), height_(height) {
    canvas_.Begin(target_.GetContext(), 0, 0, width, height);
    canvas_.FillRect(SolidBrush(background), {0, 0, width, height});
  }

  BVCanvas_Cairo& canvas() { return canvas_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

  // Ends the paint on the first probe.
  BVColor At(int32_t x, int32_t y) {
    canvas_.End();
    return target_.PixelAt(x, y);
  }
  bool SameAs(Painted& other) {
    if (other.width_ != width_ || other.height_ != height_) return false;
    for (int32_t y = 0; y < height_; ++y)
      for (int32_t x = 0; x < width_; ++x)
        if (!(At(x, y) == other.At(x, y))) return false;
    return true;
  }
  // Pixels in the rectangle that differ from the colour.
  int CountOther(const BVRect& r, BVColor color, int tolerance = 40) {
    int count = 0;
    for (int32_t y = r.y; y < r.y + r.height; ++y)
      for (int32_t x = r.x; x < r.x + r.width; ++x)
        if (!Near(At(x, y), color, tolerance)) ++count;
    return count;
  }
  // The leftmost column in the rectangle with a pixel unlike the colour; -1 when none.
  int32_t FirstInkColumn(const BVRect& r, BVColor background) {
    for (int32_t x = r.x; x < r.x + r.width; ++x)
      for (int32_t y = r.y; y < r.y + r.height; ++y)
        if (!Near(At(x, y), background, 40)) return x;
    return -1;
  }
  void Save(const std::string& name) {
    canvas_.End();
    std::filesystem::create_directories(VY_TEST_ARTEFACTS);
    target_.SavePng(std::string(VY_TEST_ARTEFACTS) + "/" + name + ".png");
  }

 private:
  RasterTarget target_;
  BVCanvas_Cairo canvas_;
  int32_t width_;
  int32_t height_;
};
