// Draws the toolbox icons of the control definitions in a folder: a 16 x 16
// miniature of each designable control on white (the toolbox's mask colour),
// written as "<type>.png" beside the definitions.
//   vy_control_icons <Controls folder>
#include <cstdio>
#include <string>

#include "studio/canvas/cairo_canvas.h"
#include "studio/canvas/canvas_image.h"
#include "studio/canvas/control_drawing.h"
#include "studio/model/control_classes.h"
#include "studio/model/control_definitions.h"

namespace {

constexpr int32_t kSize = 16;
constexpr BVColor kFormTitle{255, 40, 90, 170};

// What the miniature shows; controls not listed draw their plain picture.
struct Miniature {
  const char* drawstyle;
  VRect place;
  const char* caption;  // also the name of the code blocks and the user control's path
  const char* tag;      // drawn over the picture, for pictures without text of their own
};

constexpr Miniature kMiniatures[] = {
    {"box", {0, 0, 15, 15}, "B", nullptr},
    {"button", {0, 2, 15, 11}, " ", nullptr},
    {"checkbox", {0, 0, 15, 15}, "", nullptr},
    {"combo", {0, 4, 15, 8}, "", nullptr},
    {"edit", {0, 0, 15, 15}, "", nullptr},
    {"formarea", {0, 0, 15, 15}, "", "F"},
    {"formfields", {0, 0, 15, 15}, "F", nullptr},
    {"grid", {0, 0, 15, 15}, "G", nullptr},
    {"gridcolumn", {0, 0, 15, 15}, "C", nullptr},
    {"html", {0, 0, 15, 15}, "H", nullptr},
    {"image", {0, 0, 15, 15}, "", nullptr},
    {"javascript", {0, 0, 15, 15}, "J", nullptr},
    {"label", {0, 0, 15, 15}, "A", nullptr},
    {"layout", {0, 0, 15, 15}, "L", nullptr},
    {"layoutcolumn", {0, 0, 15, 15}, "C", nullptr},
    {"layoutrow", {0, 0, 15, 15}, "R", nullptr},
    {"link", {0, 0, 15, 15}, "a", nullptr},
    {"menu", {0, 0, 15, 15}, "M", nullptr},
    {"menuitem", {0, 0, 15, 15}, "I", nullptr},
    {"segment", {0, 0, 15, 15}, "S", nullptr},
    {"submitarea", {0, 0, 15, 15}, "", nullptr},
    {"usercontrol", {0, 0, 15, 15}, "U", nullptr},
    {"userholder", {0, 0, 15, 15}, "U", nullptr},
    {"vyrkel", {0, 0, 15, 15}, "V", nullptr},
    {"tab", {0, 0, 15, 15}, "", "T"},
    {"style", {0, 0, 15, 15}, "", "s"},
    {"stylegroup", {0, 0, 15, 15}, "", "S"},
};

const Miniature* FindMiniature(const sstring& drawstyle) {
  for (const Miniature& m : kMiniatures) {
    if (drawstyle == m.drawstyle) return &m;
  }
  return nullptr;
}

// A table of two by two cells.
void AddCells(const xobject<VControlBase>& table) {
  for (int32_t r = 0; r < 2; ++r) {
    xobject<VControlBase> row = CreateControl("Row", "row", true, false);
    row->SetPosition(0, r * 7, 15, 7);
    table->AddChild(row);
    for (int32_t c = 0; c < 2; ++c) {
      xobject<VControlBase> cell = CreateControl("Cell", "cell", true, false);
      cell->SetPosition(c * 7, 0, c == 0 ? 7 : 8, r == 0 ? 7 : 8);
      row->AddChild(cell);
    }
  }
}

bool DrawIcon(const SConfig::SBody& definition, const std::string& path) {
  const sstring type = definition.GetAttr("type");
  const sstring drawstyle = definition.GetAttr("drawstyle");
  xobject<VControlBase> control = CreateControl(type, drawstyle, true, true);
  const Miniature* miniature = FindMiniature(drawstyle);
  const VRect place = miniature ? miniature->place : VRect{0, 0, 15, 15};
  control->SetPosition(place.left, place.top, place.width, place.height);
  if (miniature) {
    control->SetPropString("Caption", miniature->caption);
    control->SetPropString("Name", miniature->caption);
    control->SetPropString("PathName", miniature->caption);
  }
  if (drawstyle == "table") AddCells(control);

  RasterTarget target(kSize, kSize);
  BVCanvas_Cairo canvas;
  canvas.Begin(target.GetContext(), 0, 0, kSize, kSize);
  canvas.FillRect(SolidBrush(kWhite), {0, 0, kSize, kSize});
  DrawControl(*control, canvas, 0, 0, true);
  // A form draws as a plain frame; a title bar tells it from the other boxes.
  if (drawstyle == "form") canvas.FillRect(SolidBrush(kFormTitle), {1, 1, 14, 4});
  if (miniature && miniature->tag) {
    BVFont font = CaptionFont();
    font.size = 11;
    canvas.DrawText(miniature->tag, {0, 0, kSize, kSize}, font, BVCanvas::kCenter, BVCanvas::kCenter);
  }
  canvas.End();
  return target.SavePng(path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s <Controls folder>\n", argv[0]);
    return 2;
  }
  std::string folder = argv[1];
  if (!folder.empty() && folder.back() != '/') folder += '/';
  xobject<ControlDefinitions> definitions(new ControlDefinitions);
  definitions->LoadFolder(folder.c_str());
  int status = 0;
  for (int32_t i = 0; i < definitions->GetCount(); ++i) {
    const SConfig::SBody& definition = *definitions->GetAt(i);
    if (definition.GetAttr("designable") != "1") continue;
    const std::string name = std::string(definition.GetAttr("type").c_str()) + ".png";
    if (!DrawIcon(definition, folder + name)) {
      fprintf(stderr, "%s: cannot write %s\n", argv[0], (folder + name).c_str());
      status = 1;
      continue;
    }
    printf("%s\n", name.c_str());
  }
  if (fflush(stdout) != 0 || ferror(stdout)) return 1;
  return status;
}
