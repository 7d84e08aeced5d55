// The canvas's text on pango: faces by fontconfig, sizes in pixels, alignment in
// the layout rectangle, clipped to it as the surface's text always was.
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <string>

#include "common/counted.h"
#include "platform/codepage.h"
#include "studio/canvas/cairo_canvas.h"

namespace {

// Faces of the forms that Debian does not ship, and what stands in for them.
struct FaceSubstitute {
  const char* face;  // ANSI code page
  const char* family;
};
// Matched exactly against the face read from a BVFont; a face listed here is drawn only through
// its substitute family, never under its own name.
constexpr FaceSubstitute kSubstitutes[] = {
    {"宋体", "WenQuanYi Zen Hei"},
};

// Converts code-page text to UTF-8 for fontconfig and pango; an allocation failure during
// conversion leaves as xexception 101 rather than std::bad_alloc.
std::string ToUtf8(std::string_view ansi) {
  try {
    return platform::AnsiToUtf8(ansi);
  } catch (const std::bad_alloc&) {
    throw xexception(101);
  }
}

// Answers whether fontconfig lists any font of exactly this family name, caching true and false
// alike per thread; a failed pattern or object-set allocation counts as not known and is cached
// too.
bool FontconfigKnows(const std::string& family) {
  // Fonts do not come and go during a run; each thread asks once per face.
  thread_local std::map<std::string, bool> known;
  auto found = known.find(family);
  if (found != known.end()) return found->second;
  bool has = false;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  if (pattern && objects &&
      FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()))) {
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    has = fonts && fonts->nfont > 0;
    if (fonts) FcFontSetDestroy(fonts);
  }
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  known.emplace(family, has);
  return has;
}

// The family that draws the face; empty when fontconfig has none of that name.
std::string FamilyOf(const BVFont& font) {
  // strnlen bounds the read by the array, so a face filling the whole buffer without a terminating
  // zero is still read only within it.
  const std::string_view face(font.face, strnlen(font.face, sizeof font.face));
  if (face.empty()) return {};
  for (const FaceSubstitute& substitute : kSubstitutes) {
    // A substituted face yields nothing when its substitute is absent; the face's own name is not
    // tried.
    if (face == substitute.face) return FontconfigKnows(substitute.family) ? substitute.family : std::string();
  }
  std::string family = ToUtf8(face);
  return FontconfigKnows(family) ? family : std::string();
}

// Owns one layout reference and drops it on scope exit, so every early return after MakeLayout
// still releases the layout.
struct TextLayout {
  PangoLayout* layout = nullptr;
  ~TextLayout() {
    if (layout) g_object_unref(layout);
  }
};

// The layout of the text in the rectangle's width; false when the face or the
// size cannot make a font.
bool MakeLayout(cairo_t* cr, const char* text, const BVFont& font, bool allStyles, const BVRect& box,
                TextLayout& out) {
  // Rejects NaN, infinity, zero and negative sizes before any pango object exists, so out stays
  // empty.
  if (!std::isfinite(font.size) || font.size <= 0) return false;
  const std::string family = FamilyOf(font);
  if (family.empty()) return false;
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, family.c_str());
  // The size is absolute, in device units scaled by PANGO_SCALE, so 12 means 12 pixels rather than
  // 12 points.
  pango_font_description_set_absolute_size(description, font.size * PANGO_SCALE);
  // Bold applies even without allStyles; italic, underline and strikeout apply only to drawing, so
  // measuring ignores them.
  if (font.style & BVFont::kBold) pango_font_description_set_weight(description, PANGO_WEIGHT_BOLD);
  if (allStyles && (font.style & BVFont::kItalic)) pango_font_description_set_style(description, PANGO_STYLE_ITALIC);
  out.layout = pango_cairo_create_layout(cr);
  pango_layout_set_font_description(out.layout, description);
  pango_font_description_free(description);
  if (allStyles && (font.style & (BVFont::kUnderline | BVFont::kStrikeout))) {
    PangoAttrList* attributes = pango_attr_list_new();
    if (font.style & BVFont::kUnderline) pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (font.style & BVFont::kStrikeout) pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(out.layout, attributes);
    pango_attr_list_unref(attributes);
  }
  // With a positive width, lines wrap between words and break inside a word only when it cannot
  // fit; without one the text stays on one line apart from explicit breaks.
  if (box.width > 0) {
    pango_layout_set_width(out.layout, box.width * PANGO_SCALE);
    pango_layout_set_wrap(out.layout, PANGO_WRAP_WORD_CHAR);
  }
  const std::string utf8 = ToUtf8(text ? text : "");
  pango_layout_set_text(out.layout, utf8.data(), static_cast<int>(utf8.size()));
  return true;
}

PangoAlignment HorizontalAlignment(int32_t align) {
  if (align == BVCanvas::kNear) return PANGO_ALIGN_LEFT;
  if (align == BVCanvas::kCenter) return PANGO_ALIGN_CENTER;
  // Any value other than near or center aligns right.
  return PANGO_ALIGN_RIGHT;
}

// Where a run of `size` starts in a span of `span` from `start`; a span of zero
// or less aligns about its start.
double Place(double start, double span, double size, int32_t align) {
  // With span 0 and size 40, near gives start, center start - 20 and far start - 40, so the text
  // starts, centres or ends on the point.
  if (span < 0) span = 0;
  if (align == BVCanvas::kNear) return start;
  if (align == BVCanvas::kCenter) return start + (span - size) / 2;
  return start + span - size;
}

}  // namespace

void BVCanvas_Cairo::DrawText(const char* text, const BVRect& layout, const BVFont& font, int32_t horizontal,
                              int32_t vertical) {
  if (!cr_) return;
  TextLayout text_layout;
  if (!MakeLayout(cr_, text, font, true, layout, text_layout)) {
    Fail(kFontFamilyNotFound);
    return;
  }
  PangoRectangle logical;
  // Logical extents cover whole line heights, not only inked pixels; dividing by PANGO_SCALE turns
  // pango units into pixels.
  pango_layout_get_extents(text_layout.layout, nullptr, &logical);
  const double textWidth = static_cast<double>(logical.width) / PANGO_SCALE;
  const double textHeight = static_cast<double>(logical.height) / PANGO_SCALE;
  double left = layout.x;
  // With a width, pango aligns each line inside it and left stays at layout.x; without one, the
  // whole text is placed about layout.x.
  if (layout.width > 0) {
    pango_layout_set_alignment(text_layout.layout, HorizontalAlignment(horizontal));
  } else {
    left = Place(layout.x, 0, textWidth, horizontal);
  }
  // Pango has no vertical alignment: a box 30 high holding text 14 high, centred, starts 8 below
  // layout.y.
  const double top = Place(layout.y, layout.height, textHeight, vertical);
  cairo_save(cr_);
  // Clipping needs both sides positive; save and restore keep the clip and source from reaching
  // later drawing.
  if (layout.width > 0 && layout.height > 0) {
    cairo_rectangle(cr_, layout.x, layout.y, layout.width, layout.height);
    cairo_clip(cr_);
  }
  SetSource(font.color);
  cairo_move_to(cr_, left, top);
  pango_cairo_show_layout(cr_, text_layout.layout);
  cairo_restore(cr_);
}

void BVCanvas_Cairo::PrepareText(const char*, const BVRect& layout, const BVFont& font) {
  if (!cr_) return;
  TextLayout text_layout;
  // Builds and discards an empty layout only to report a face or size that cannot make a font.
  if (!MakeLayout(cr_, "", font, false, layout, text_layout)) Fail(kFontFamilyNotFound);
}

void BVCanvas_Cairo::MeasureText(const char* text, const BVFont& font, const BVRect& layout, BVRect& bounds) {
  // Reset first, so a missing context or a failed layout leaves zero width and height.
  bounds = {};
  if (!cr_) return;
  TextLayout text_layout;
  if (!MakeLayout(cr_, text, font, false, layout, text_layout)) {
    Fail(kFontFamilyNotFound);
    return;
  }
  if (!text || !*text) {
    bounds = {layout.x, layout.y, 0, 0};
    return;
  }
  PangoRectangle logical;
  pango_layout_get_extents(text_layout.layout, nullptr, &logical);
  bounds.x = layout.x;
  bounds.y = layout.y;
  // The casts truncate toward zero: 37.9 pixels measures 37.
  bounds.width = static_cast<int32_t>(static_cast<double>(logical.width) / PANGO_SCALE);
  bounds.height = static_cast<int32_t>(static_cast<double>(logical.height) / PANGO_SCALE);
}
