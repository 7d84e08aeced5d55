// The designer pictures of the control classes: a coloured box per kind with its
// caption, name or a placeholder, chosen by the drawstyle keyword that chose the
// control's class.
#include "studio/canvas/control_drawing.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "studio/canvas/canvas_image.h"
#include "studio/model/control_classes.h"
#include "studio/model/ui_doc.h"

namespace {

// Grey for the labels of submit areas, user controls and form areas, and for the form area's
// dotted frame.
constexpr BVColor kPlaceholderGrey{200, 109, 109, 109};

// What a control draws, in draw order.
struct Picture {
  VControlBase& control;
  BVCanvas& canvas;
  // The control's absolute rectangle minus the origin; every fill, frame and text of the control
  // uses it.
  BVRect r;
  // Kept to pass on, so children and cells convert their own absolute rectangles with the same
  // origin.
  int32_t originX;
  int32_t originY;
  // Gates only this control's children; those children are always drawn with their own children.
  bool drawChildren;

  void Fill(BVColor color) { canvas.FillRect(SolidBrush(color), r); }
  void FillRound(BVColor color, int32_t radius) { canvas.FillRoundRect(SolidBrush(color), r, radius, radius); }
  void Frame(int32_t dash = BVPen::kSolid, BVColor color = kBlack) {
    BVPen pen = SolidPen(color);
    pen.dash = dash;
    canvas.DrawRect(pen, r);
  }
  void FrameRound(BVColor color, int32_t radius) { canvas.DrawRoundRect(SolidPen(color), r, radius, radius); }
  // Text is laid out and clipped in the control's rectangle, so a caption longer than the box is
  // cut at its edges.
  void Text(const char* text, int32_t horizontal, int32_t vertical, const BVFont& font = CaptionFont()) {
    canvas.DrawText(text, r, font, horizontal, vertical);
  }
  // Returns by value; a c_str() of the result stays valid only until the end of the full
  // expression that called Prop.
  sstring Prop(const char* name) { return control.GetPropString(name); }
  void Children() {
    if (!drawChildren) return;
    // The count is reread each pass; children draw in index order, so later ones lie over earlier
    // ones.
    for (int32_t i = 0; i < control.GetChildCount(); ++i) {
      xobject<VControlBase> child = control.GetChildAt(i);
      if (child) DrawControl(*child, canvas, originX, originY, true);
    }
  }
};

// Starts from the caption face so only colour and style differ; style replaces the caption's style
// rather than adding to it.
BVFont FontColoured(BVColor color, int32_t style = 0) {
  BVFont font = CaptionFont();
  font.color = color;
  font.style = style;
  return font;
}

// The plain boxes: a fill, a frame, maybe the caption, then the children.
struct BoxClass {
  const char* keyword;
  bool filled;
  BVColor fill;
  int32_t dash;
  bool caption;
  // Vertical alignment of the caption, which is always centred horizontally; only grid puts it at
  // the top.
  int32_t vertical;
};

constexpr int32_t kTop = BVCanvas::kNear;
constexpr int32_t kMiddle = BVCanvas::kCenter;

constexpr BoxClass kBoxClasses[] = {
    {"form", true, kWhite, BVPen::kSolid, false, kMiddle},
    {"box", true, {255, 251, 249, 242}, BVPen::kDot, true, kMiddle},
    {"formfields", true, kWhite, BVPen::kSolid, true, kMiddle},
    {"grid", true, {255, 241, 226, 248}, BVPen::kSolid, true, kTop},
    {"gridcolumn", true, {255, 217, 223, 247}, BVPen::kSolid, true, kMiddle},
    {"layout", true, {255, 239, 225, 247}, BVPen::kSolid, true, kMiddle},
    {"layoutrow", true, {255, 85, 48, 17}, BVPen::kSolid, true, kMiddle},
    {"layoutcolumn", true, {255, 233, 234, 239}, BVPen::kSolid, true, kMiddle},
    {"menu", true, {255, 189, 213, 217}, BVPen::kSolid, true, kMiddle},
    {"menuitem", true, {255, 157, 204, 166}, BVPen::kSolid, true, kMiddle},
    {"userholder", true, {255, 233, 190, 137}, BVPen::kDashDotDot, true, kMiddle},
};

// Order matters: the caption lies over fill and frame, and the children over the caption.
void DrawBox(Picture& p, const BoxClass& box) {
  if (box.filled) p.Fill(box.fill);
  p.Frame(box.dash);
  if (box.caption) p.Text(p.Prop("Caption").c_str(), BVCanvas::kCenter, box.vertical);
  p.Children();
}

// Any drawstyle in neither table draws as a white, black-framed box with its children and no
// caption.
void DrawDefault(Picture& p) {
  p.Fill(kWhite);
  p.Frame();
  p.Children();
}

// The returned pointer lives inside text, so callers keep the caption in a named local while the
// pointer is used.
const char* OrPlaceholder(const sstring& text, const char* placeholder) {
  return text.empty() ? placeholder : text.c_str();
}

void DrawSegment(Picture& p) {
  p.FrameRound({200, 99, 99, 99}, 7);
  p.Text(p.Prop("Caption").c_str(), BVCanvas::kCenter, BVCanvas::kCenter);
  p.Children();
}

// Buttons draw no children; an empty caption shows the placeholder.
void DrawButton(Picture& p) {
  p.FillRound({230, 244, 244, 244}, 5);
  p.FrameRound({250, 13, 67, 10}, 5);
  const sstring caption = p.Prop("Caption");
  p.Text(OrPlaceholder(caption, "..."), BVCanvas::kCenter, BVCanvas::kCenter, FontColoured({250, 88, 88, 88}));
}

// Vyrkel, HTML and JavaScript blocks show their name.
void DrawCodeBlock(Picture& p) {
  p.Fill({255, 199, 221, 241});
  p.Frame();
  p.Text(p.control.GetName().c_str(), BVCanvas::kCenter, BVCanvas::kCenter);
}

void DrawLabel(Picture& p) {
  const sstring caption = p.Prop("Caption");
  p.Text(OrPlaceholder(caption, "..."), BVCanvas::kNear, BVCanvas::kCenter);
}

void DrawLink(Picture& p) {
  const sstring caption = p.Prop("Caption");
  p.Text(OrPlaceholder(caption, "http://"), BVCanvas::kNear, BVCanvas::kCenter,
         FontColoured({255, 0, 0, 255}, BVFont::kUnderline));
}

void DrawCheckBox(Picture& p) {
  const sstring text = sstring::ConcatHolder("□", p.Prop("Caption"));
  p.Text(text.c_str(), BVCanvas::kNear, BVCanvas::kCenter);
}

void DrawImage(Picture& p) {
  p.Fill({255, 137, 182, 140});
  p.Frame();
  // The document's picture cache holds canvas images.
  if (auto* holder = dynamic_cast<VPictureControl*>(&p.control); holder && holder->GetPicture()) {
    p.canvas.DrawImageRect(static_cast<const BVImage*>(holder->GetPicture()), p.r);
  }
  BVFont font = CaptionFont();
  // Integer division before the cast: 80 x 30 gives 7 pixels; a side under 4 gives 0, which
  // MakeLayout refuses, so no label is drawn.
  font.size = static_cast<float>(std::min(p.r.width, p.r.height) / 4);
  p.Text("图片", BVCanvas::kCenter, BVCanvas::kCenter, font);
}

void DrawCombo(Picture& p) {
  p.Fill(kWhite);
  p.Frame();
  const int32_t x = p.r.x, y = p.r.y, w = p.r.width, h = p.r.height;
  // A square button of side h - 1 at the right end, one pixel below the top.
  const BVRect button{x + w - h, y + 1, h - 1, h - 1};
  p.canvas.FillRect(SolidBrush({192, 189, 189, 251}), button);
  p.canvas.DrawRect(SolidPen({204, 13, 13, 176}), button);
  // For x 0, w 100, h 21: the button starts at 79, c is 89, t is y + 9, the tip sits at y + 19 and
  // the base runs from 84 to 94.
  const int32_t c = x + w - h + (h - 1) / 2;
  const int32_t t = y + h - h / 2 - 2;
  const BVPoint arrow[] = {{c, y + h - 2}, {c - h / 4, t}, {c + h / 4, t}, {c, y + h - 2}};
  p.canvas.FillPolygon(SolidBrush(kBlack), arrow, 4);
}

void DrawEdit(Picture& p) {
  const BVRect whole = p.r;
  BVRect caption = whole;
  BVRect input = whole;
  // Nonzero Inline puts caption left and input right, otherwise caption above and input below;
  // width 101 gives two halves of 50, losing a pixel.
  if (p.control.GetPropInt("Inline") != 0) {
    caption.width = whole.width / 2;
    input.x = whole.x + whole.width / 2;
    input.width = whole.width / 2;
  } else {
    caption.height = whole.height / 2;
    input.y = whole.y + whole.height / 2;
    input.height = whole.height / 2;
  }
  p.canvas.FillRoundRect(SolidBrush({188, 230, 230, 230}), input, 7, 7);
  p.canvas.DrawRoundRect(SolidPen({200, 33, 33, 33}), input, 7, 7);
  // Drawn in the caption half, not p.r, so the caption is aligned and clipped within its half
  // only.
  p.canvas.DrawText(p.Prop("Caption").c_str(), caption, CaptionFont(), BVCanvas::kNear, BVCanvas::kCenter);
}

void DrawSubmitArea(Picture& p) {
  p.Fill({200, 228, 252, 220});
  p.Frame(BVPen::kDot);
  sstring text = "SubmitArea: ";
  // The chain gives "SubmitArea: " then Method, a space and Action.
  text.AppendString(p.Prop("Method")).AppendText(" ").AppendString(p.Prop("Action"));
  p.Text(text.c_str(), BVCanvas::kNear, BVCanvas::kNear, FontColoured(kPlaceholderGrey));
  p.Children();
}

void DrawUserControl(Picture& p) {
  p.FillRound({208, 0, 243, 0}, 7);
  p.FrameRound({200, 211, 136, 35}, 7);
  const sstring path = p.Prop("PathName");
  // Only the part after the last slash shows: "a/b/c.ui" shows "c.ui", a path without a slash
  // shows whole, a trailing slash shows nothing.
  const char* slash = std::strrchr(path.c_str(), '/');
  p.Text(slash ? slash + 1 : path.c_str(), BVCanvas::kNear, BVCanvas::kNear, FontColoured(kPlaceholderGrey));
  p.Children();
}

void DrawFormArea(Picture& p) {
  p.Fill(kWhite);
  p.Frame(BVPen::kDot, kPlaceholderGrey);
  // On the dotted top edge, 30 pixels in.
  const BVRect label{p.r.x + 30, p.r.y - 6, p.r.width, p.r.height};
  p.canvas.DrawText("FormArea", label, FontColoured(kPlaceholderGrey), BVCanvas::kNear, BVCanvas::kNear);
  p.Children();
}

// Rows draw nothing of their own, so the table draws the cells row by row.
void DrawTable(Picture& p) {
  p.Frame();
  if (!p.drawChildren) return;
  // Cells convert their own absolute rectangles, so row offsets still place them; a null row is
  // skipped.
  for (int32_t i = 0; i < p.control.GetChildCount(); ++i) {
    xobject<VControlBase> row = p.control.GetChildAt(i);
    if (!row) continue;
    for (int32_t j = 0; j < row->GetChildCount(); ++j) {
      xobject<VControlBase> cell = row->GetChildAt(j);
      if (cell) DrawControl(*cell, p.canvas, p.originX, p.originY, true);
    }
  }
}

// DrawTable never calls DrawControl on a row, so this runs only when a row is drawn from
// elsewhere.
void DrawRow(Picture& p) { p.Children(); }

// A covered cell leaves its area, children included, to the cell spanning it;
// an open cell is not filled, so what lies below shows through.
void DrawCell(Picture& p) {
  if (p.control.GetPropInt("Spaned") != 0) return;
  p.Frame();
  p.Text(p.Prop("Caption").c_str(), BVCanvas::kNear, BVCanvas::kCenter);
  p.Children();
}

struct SpecialClass {
  const char* keyword;
  void (*draw)(Picture&);
};

// Searched after kBoxClasses, in order; the first exact keyword match draws.
constexpr SpecialClass kSpecialClasses[] = {
    {"segment", DrawSegment},     {"button", DrawButton},       {"vyrkel", DrawCodeBlock},
    {"html", DrawCodeBlock},      {"javascript", DrawCodeBlock}, {"label", DrawLabel},
    {"link", DrawLink},           {"checkbox", DrawCheckBox},   {"image", DrawImage},
    {"combo", DrawCombo},         {"edit", DrawEdit},           {"submitarea", DrawSubmitArea},
    {"usercontrol", DrawUserControl}, {"formarea", DrawFormArea}, {"table", DrawTable},
    {"row", DrawRow},             {"cell", DrawCell},
};

// Document to canvas: absolute (150, 80) with origin (100, 50) draws at (50, 30); width and height
// pass through.
BVRect MovedRect(VControlBase& control, int32_t originX, int32_t originY) {
  const VRect a = control.GetAbsoluteRect();
  return {a.left - originX, a.top - originY, a.width, a.height};
}

}  // namespace

BVFont CaptionFont() {
  BVFont font;
  std::strncpy(font.face, "宋体", sizeof font.face - 1);
  font.size = 12;
  font.color = kBlack;
  return font;
}

void DrawControl(VControlBase& control, BVCanvas& canvas, int32_t originX, int32_t originY, bool drawChildren) {
  Picture picture{control, canvas, MovedRect(control, originX, originY), originX, originY, drawChildren};
  const sstring drawstyle = control.GetDrawStyle();
  // Box classes are tried first, so a keyword in both tables draws as a box.
  for (const BoxClass& box : kBoxClasses) {
    if (drawstyle == box.keyword) return DrawBox(picture, box);
  }
  for (const SpecialClass& special : kSpecialClasses) {
    if (drawstyle == special.keyword) return special.draw(picture);
  }
  DrawDefault(picture);
}

void DrawControlSelection(VControlBase& control, BVCanvas& canvas, int32_t originX, int32_t originY,
                          bool primary, bool locked) {
  const BVRect r = MovedRect(control, originX, originY);
  // The frame grows from the control's rectangle: a control at (10, 10), 40 x 20, is framed from
  // (8, 8), 45 x 25.
  canvas.DrawRect(SolidPen({188, 205, 205, 205}, 5), {r.x - 2, r.y - 2, r.width + 5, r.height + 5});
  // Non-primary handles are white; the primary's are grey while locked and the other colour
  // otherwise.
  const BVColor handleFill = !primary ? kWhite : locked ? BVColor{255, 175, 175, 175} : BVColor{255, 128, 128, 255};
  // Handles are asked for on the canvas rectangle, so they come back in canvas pixels and need no
  // further offset.
  for (const VRect& handle : CUIDoc::GetSelectionHandles({r.x, r.y, r.width, r.height})) {
    const BVRect box{handle.left, handle.top, handle.width, handle.height};
    canvas.FillRect(SolidBrush(handleFill), box);
    canvas.DrawRect(SolidPen({255, 0, 0, 255}), box);
  }
}
