// Paints one .ui document for the design view: background, controls, selection
// marks, the drag preview, guides and the rubber band.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "common/counted.h"
#include "studio/canvas/canvas.h"
#include "studio/model/control.h"
#include "studio/model/ui_doc.h"

// What the painter reads; all document coordinates.
struct PaintState {
  xobject<VControlBase> form;
  // The selected controls in the document's order.
  std::vector<xobject<VControlBase>> selection;
  xobject<VControlBase> primary;
  bool locked = false;
  bool rubberBand = false;
  VPoint press;
  VPoint current;
  // Hit code of the press; says what the drag moves.
  int32_t hoverCode = 0;
  // Left, right, top, bottom; a line is unset while left and right are both -1.
  VLine guides[4];
  // The absolute rectangle a control would get from the drag (nothing changes);
  // no preview without it.
  std::function<VRect(const xobject<VControlBase>& control, int32_t code, int32_t dx, int32_t dy)> trialRect;

  // Everything from the document, the preview through its trial drag; the
  // rubber-band flag is the view's.
  static PaintState FromDocument(CUIDoc& document, bool rubberBand);
};

struct UIDocPainter {
  BVCanvas* canvas = nullptr;
  // The document point on the canvas's top-left pixel.
  int32_t originX = 0;
  int32_t originY = 0;
  int32_t width = 0;
  int32_t height = 0;
  PaintState state;

  // A failure anywhere ends the painting quietly; what was drawn stays.
  void Paint();
};
