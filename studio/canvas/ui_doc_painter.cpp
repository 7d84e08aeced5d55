// The design surface in layers: background, controls, selection marks, the drag
// preview, guides, rubber band; each later layer lies over the earlier ones.
#include "studio/canvas/ui_doc_painter.h"

#include <algorithm>

#include "studio/canvas/control_drawing.h"

namespace {

constexpr BVColor kSurface{255, 216, 245, 218};
constexpr BVColor kPreviewFill{128, 0, 0, 200};
constexpr BVColor kGuide{255, 82, 98, 209};
constexpr BVColor kBandFill{128, 10, 120, 30};
constexpr BVColor kBandFrame{200, 0, 255, 0};

BVPen DottedPen(BVColor color) {
  BVPen pen = SolidPen(color);
  pen.dash = BVPen::kDot;
  return pen;
}

}  // namespace

// Copies a snapshot of the document; only trialRect keeps a link, capturing the document by
// reference, so the state must not outlive it.
PaintState PaintState::FromDocument(CUIDoc& document, bool rubberBand) {
  PaintState state;
  state.form = document.GetForm();
  state.selection = document.GetSelection();
  state.primary = document.GetPrimary();
  state.locked = document.IsLocked();
  state.rubberBand = rubberBand;
  state.press = document.GetPressPoint();
  state.current = document.GetCurrentPoint();
  state.hoverCode = document.GetHover().code;
  // Guides are indexed by enum value, so kLeftGuide through kBottomGuide must run consecutively
  // from 0.
  for (int guide = CUIDoc::kLeftGuide; guide <= CUIDoc::kBottomGuide; ++guide) {
    state.guides[guide] = document.GetGuideRect(static_cast<CUIDoc::Guide>(guide));
  }
  state.trialRect = [&document](const xobject<VControlBase>& control, int32_t code, int32_t dx, int32_t dy) {
    return document.ApplyDragDelta(control, code, true, dx, dy);
  };
  return state;
}

void UIDocPainter::Paint() {
  if (!canvas) return;
  try {
    // The background covers the whole canvas even with no form, so an empty document still clears.
    canvas->FillRect(SolidBrush(kSurface), {0, 0, width, height});
    if (!state.form) return;

    DrawControl(*state.form, *canvas, originX, originY, true);

    // Selection marks come after every control, so no control can hide them.
    for (const xobject<VControlBase>& control : state.selection) {
      if (!control) continue;
      DrawControlSelection(*control, *canvas, originX, originY, control.get() == state.primary.get(), state.locked);
    }

    const VPoint press = state.press;
    const VPoint current = state.current;
    // A negative press coordinate means no press; a drag that has not moved shows no preview.
    const bool pressed = press.x >= 0 && press.y >= 0;
    const bool moved = current.x != press.x || current.y != press.y;
    if (!state.locked && !state.rubberBand && pressed && moved && state.trialRect) {
      for (const xobject<VControlBase>& control : state.selection) {
        if (!control) continue;
        // The delta runs from press to current: press (100, 100) and current (130, 90) try dx 30,
        // dy -10 with the press's hit code.
        const VRect r = state.trialRect(control, state.hoverCode, current.x - press.x, current.y - press.y);
        const BVRect moved_rect{r.left - originX, r.top - originY, r.width, r.height};
        canvas->FillRect(SolidBrush(kPreviewFill), moved_rect);
        canvas->DrawRect(DottedPen(kBlack), moved_rect);
      }
    }

    BVPen guidePen = SolidPen(kGuide);
    guidePen.dash = BVPen::kDash;
    guidePen.pattern[0] = 3;
    guidePen.pattern[1] = 5;
    guidePen.pattern[2] = 3;
    guidePen.pattern[3] = 5;
    for (const VLine& guide : state.guides) {
      // Unset guides are skipped; the rest are document points shifted by the origin like
      // everything else.
      if (guide.left == -1 && guide.right == -1) continue;
      canvas->DrawLine(guidePen, {guide.left - originX, guide.top - originY},
                       {guide.right - originX, guide.bottom - originY});
    }

    if (state.rubberBand && !(press.x == -1 && press.y == -1)) {
      // Min and max normalise the band for any drag direction: press (50, 40) to current (20, 70)
      // gives x 20, y 40, 30 x 30 before the origin shift.
      const BVRect band{std::min(press.x, current.x) - originX, std::min(press.y, current.y) - originY,
                        std::max(press.x, current.x) - std::min(press.x, current.x),
                        std::max(press.y, current.y) - std::min(press.y, current.y)};
      canvas->FillRect(SolidBrush(kBandFill), band);
      canvas->DrawRect(DottedPen(kBandFrame), band);
    }
  } catch (...) {
    // What was drawn until the failure is shown.
  }
}
