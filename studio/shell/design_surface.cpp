/*
 * Paints a document into an off-screen Cairo image of the given size, with the painter shifted by
 * the origin, and copies its pixels into an RGB wxImage; a width or height of zero or less gives
 * an empty wxImage.
 */
#include "studio/shell/design_surface.h"

#include <cairo.h>

#include "studio/canvas/cairo_canvas.h"
#include "studio/canvas/canvas_image.h"
#include "studio/canvas/ui_doc_painter.h"
#include "studio/model/ui_doc.h"

wxImage RenderDesignSurface(CUIDoc& doc, int32_t originX, int32_t originY, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return wxImage();
  RasterTarget target(width, height);
  {
    BVCanvas_Cairo canvas;
    canvas.Begin(target.GetContext(), 0, 0, width, height);
    UIDocPainter painter;
    painter.canvas = &canvas;
    painter.originX = originX;
    painter.originY = originY;
    painter.width = width;
    painter.height = height;
    painter.state = PaintState::FromDocument(doc, doc.IsButtonDown());
    painter.Paint();
    canvas.End();
  }
  wxImage image(width, height, false);
  cairo_surface_t* surface = target.GetImage().GetSurface();
  // Cairo needs a flush before its image data is read directly.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  unsigned char* rgb = image.GetData();
  // The painter fills the whole surface first, so every pixel is opaque.
  for (int32_t y = 0; y < height; ++y) {
    // Rows are found by stride, which can exceed the width times four. Each pixel is read as a
    // 32-bit word, so red, green and blue come from bits 16, 8 and 0 whatever the byte order, and
    // the alpha byte is dropped.
    const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
    for (int32_t x = 0; x < width; ++x, rgb += 3) {
      rgb[0] = (row[x] >> 16) & 0xFF;
      rgb[1] = (row[x] >> 8) & 0xFF;
      rgb[2] = row[x] & 0xFF;
    }
  }
  return image;
}
