// ARGB images over cairo surfaces: loading, probing and saving.
#include "studio/canvas/canvas_image.h"

#include <algorithm>

// Negative sizes become 0. cairo returns an error surface rather than null when creation fails,
// and IsValid reports it.
BVImage::BVImage(int32_t width, int32_t height)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(width, 0), std::max(height, 0))) {}

BVImage::~BVImage() {
  if (surface_) cairo_surface_destroy(surface_);
}

BVImage* BVImage::LoadPng(const std::string& path) {
  // On failure cairo returns an error surface, not null, so the status decides, and that surface
  // is freed here.
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return new BVImage(surface);
}

bool BVImage::IsValid() const {
  // The type check ensures the image-only accessors used below apply to this surface.
  return surface_ && cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS &&
         cairo_surface_get_type(surface_) == CAIRO_SURFACE_TYPE_IMAGE;
}

int32_t BVImage::GetWidth() const { return IsValid() ? cairo_image_surface_get_width(surface_) : 0; }

int32_t BVImage::GetHeight() const { return IsValid() ? cairo_image_surface_get_height(surface_) : 0; }

BVColor BVImage::PixelAt(int32_t x, int32_t y) const {
  if (!IsValid() || x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return {0, 0, 0, 0};
  cairo_surface_flush(surface_);
  const cairo_format_t format = cairo_image_surface_get_format(surface_);
  // Rows are found through the stride; each pixel is one native-endian 32-bit ARGB word, and RGB24
  // ignores its top byte.
  const unsigned char* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
  const uint32_t pixel = reinterpret_cast<const uint32_t*>(row)[x];
  uint32_t a = format == CAIRO_FORMAT_RGB24 ? 255 : pixel >> 24;
  // A fully transparent pixel stores zero colour, so there is nothing to recover.
  if (a == 0) return {0, 0, 0, 0};
  // Cairo keeps colour multiplied by alpha.
  auto straight = [a](uint32_t c) { return static_cast<uint8_t>(std::min<uint32_t>(255, (c * 255 + a / 2) / a)); };
  return {static_cast<uint8_t>(a), straight((pixel >> 16) & 0xff), straight((pixel >> 8) & 0xff),
          straight(pixel & 0xff)};
}

bool BVImage::SavePng(const std::string& path) const {
  return IsValid() && cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// image_ is declared before cr_, so its surface exists when the context is made, and the context
// is destroyed before the image's destructor runs.
RasterTarget::RasterTarget(int32_t width, int32_t height) : image_(width, height), cr_(cairo_create(image_.GetSurface())) {}

RasterTarget::~RasterTarget() { cairo_destroy(cr_); }

BVColor RasterTarget::PixelAt(int32_t x, int32_t y) const { return image_.PixelAt(x, y); }
