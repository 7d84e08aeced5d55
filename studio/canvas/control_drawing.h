// How each designer control draws itself on the design surface, and the
// selection frame with its eight handles. Origin: the document point on the
// canvas's top-left pixel.
#pragma once

#include <cstdint>

#include "studio/canvas/canvas.h"
#include "studio/model/control.h"

// Draws the control by the class its drawstyle chose; with drawChildren its
// children after it, parents before children, in child order. Reads properties
// through GetProp, so missing ones are added empty.
void DrawControl(VControlBase& control, BVCanvas& canvas, int32_t originX, int32_t originY, bool drawChildren);

// The 5-pixel grey frame and the handles: white, or the primary control's colours
// (grey while the document is locked).
void DrawControlSelection(VControlBase& control, BVCanvas& canvas, int32_t originX, int32_t originY,
                          bool primary, bool locked);

// The face captions are drawn with: "宋体" at 12 pixels, black.
BVFont CaptionFont();
