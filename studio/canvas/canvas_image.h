// The picture the image operations draw, and an image to paint into and probe.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>

#include "studio/canvas/canvas.h"

// One ARGB cairo image; owns its surface.
class BVImage {
 public:
  BVImage(int32_t width, int32_t height);
  // Takes over one reference to the surface.
  explicit BVImage(cairo_surface_t* surface) : surface_(surface) {}
  ~BVImage();
  BVImage(const BVImage&) = delete;
  BVImage& operator=(const BVImage&) = delete;

  // A PNG file (UTF-8 path); null when it cannot be read.
  static BVImage* LoadPng(const std::string& path);

  bool IsValid() const;
  int32_t GetWidth() const;
  int32_t GetHeight() const;
  cairo_surface_t* GetSurface() const { return surface_; }

  // Straight (not premultiplied) colour; transparent black outside the image.
  BVColor PixelAt(int32_t x, int32_t y) const;
  // False when the file cannot be written.
  bool SavePng(const std::string& path) const;

 private:
  cairo_surface_t* surface_ = nullptr;
};

// A target for BVCanvas_Cairo::Begin: an image of its own with its context, for
// tests, screenshots and icons.
class RasterTarget {
 public:
  RasterTarget(int32_t width, int32_t height);
  ~RasterTarget();
  RasterTarget(const RasterTarget&) = delete;
  RasterTarget& operator=(const RasterTarget&) = delete;

  cairo_t* GetContext() const { return cr_; }
  const BVImage& GetImage() const { return image_; }
  BVColor PixelAt(int32_t x, int32_t y) const;
  bool SavePng(const std::string& path) const { return image_.SavePng(path); }

 private:
  BVImage image_;
  cairo_t* cr_ = nullptr;
};
