// Draws the icons of the alignment toolbar: a 16 x 16 picture of what each
// alignment, sizing, order and lock command does, on magenta (the toolbar's mask
// colour), written as "<command number>.png" into a folder.
//   vy_command_icons <folder>
#include <cstdio>
#include <string>
#include <vector>

#include "studio/canvas/cairo_canvas.h"
#include "studio/canvas/canvas_image.h"

namespace {

constexpr int32_t kSize = 16;
constexpr BVColor kMask{255, 255, 0, 255};
constexpr BVColor kGuide{255, 200, 0, 0};
constexpr BVColor kBoxFill{255, 90, 140, 210};
constexpr BVColor kBoxEdge{255, 20, 50, 120};
constexpr BVColor kPrimaryFill{255, 250, 250, 250};

// The reference control the command aligns to is drawn light, the others dark.
struct Box {
  BVRect rect;
  bool primary;
};

struct Line {
  BVPoint from;
  BVPoint to;
};

struct Icon {
  int32_t command;
  std::vector<Box> boxes;
  std::vector<Line> guides;
  std::vector<Line> arrows;
};

const std::vector<Icon>& Icons() {
  static const std::vector<Icon> icons = {
      // left, right, top, bottom edges
      {32870, {{{2, 2, 10, 4}, true}, {{2, 9, 6, 4}, false}}, {{{1, 0}, {1, 15}}}, {}},
      {32881, {{{4, 2, 10, 4}, true}, {{8, 9, 6, 4}, false}}, {{{14, 0}, {14, 15}}}, {}},
      {32872, {{{2, 2, 4, 10}, true}, {{9, 2, 4, 6}, false}}, {{{0, 1}, {15, 1}}}, {}},
      {32873, {{{2, 4, 4, 10}, true}, {{9, 8, 4, 6}, false}}, {{{0, 14}, {15, 14}}}, {}},
      // centres: a vertical guide through stacked boxes, a horizontal one through boxes side by side
      {32874, {{{2, 2, 12, 4}, true}, {{5, 9, 6, 4}, false}}, {{{8, 0}, {8, 15}}}, {}},
      {32875, {{{2, 2, 4, 12}, true}, {{9, 5, 4, 6}, false}}, {{{0, 8}, {15, 8}}}, {}},
      // even spacing
      {32876, {{{0, 5, 3, 6}, true}, {{6, 5, 3, 6}, false}, {{12, 5, 3, 6}, false}}, {}, {{{3, 2}, {6, 2}}, {{9, 2}, {12, 2}}}},
      {32877, {{{5, 0, 6, 3}, true}, {{5, 6, 6, 3}, false}, {{5, 12, 6, 3}, false}}, {}, {{{2, 3}, {2, 6}}, {{2, 9}, {2, 12}}}},
      // same width, height, size
      {32878, {{{2, 1, 12, 5}, true}, {{2, 9, 12, 5}, false}}, {}, {{{4, 11}, {12, 11}}}},
      {32879, {{{1, 2, 5, 12}, true}, {{9, 2, 5, 12}, false}}, {}, {{{11, 4}, {11, 12}}}},
      {32880, {{{1, 1, 6, 6}, true}, {{8, 8, 7, 7}, false}}, {}, {{{9, 11}, {14, 11}}, {{11, 9}, {11, 14}}}},
      // creation order: the dark box moves among the light ones
      {32882, {{{1, 1, 9, 7}, true}, {{6, 7, 9, 7}, false}}, {}, {{{3, 14}, {3, 10}}}},
      {32883, {{{6, 7, 9, 7}, true}, {{1, 1, 9, 7}, false}}, {}, {{{13, 1}, {13, 5}}}},
      {32925, {{{1, 5, 9, 6}, true}, {{5, 9, 9, 6}, false}}, {{{0, 1}, {15, 1}}}, {{{12, 7}, {12, 3}}}},
      {32926, {{{5, 0, 9, 6}, true}, {{1, 4, 9, 6}, false}}, {{{0, 14}, {15, 14}}}, {{{12, 8}, {12, 12}}}},
  };
  return icons;
}

void DrawBoxes(BVCanvas& canvas, const Icon& icon) {
  for (const Box& box : icon.boxes) {
    canvas.FillRect(SolidBrush(box.primary ? kPrimaryFill : kBoxFill), box.rect);
    canvas.DrawRect(SolidPen(kBoxEdge), box.rect);
  }
  for (const Line& line : icon.guides) canvas.DrawLine(SolidPen(kGuide), line.from, line.to);
  BVPen arrow = SolidPen(kBlack);
  arrow.cap = BVPen::kArrow;
  for (const Line& line : icon.arrows) canvas.DrawLine(arrow, line.from, line.to);
}

// A padlock.
void DrawLock(BVCanvas& canvas) {
  canvas.DrawRoundRect(SolidPen(kBlack, 2), {4, 1, 8, 10}, 3, 3);
  canvas.FillRect(SolidBrush({255, 200, 150, 30}), {2, 7, 12, 8});
  canvas.DrawRect(SolidPen(kBlack), {2, 7, 12, 8});
  canvas.FillRect(SolidBrush(kBlack), {7, 9, 2, 4});
}

bool DrawIcon(const Icon* icon, const std::string& path) {
  RasterTarget target(kSize, kSize);
  BVCanvas_Cairo canvas;
  canvas.Begin(target.GetContext(), 0, 0, kSize, kSize);
  canvas.FillRect(SolidBrush(kMask), {0, 0, kSize, kSize});
  if (icon) DrawBoxes(canvas, *icon);
  else DrawLock(canvas);
  canvas.End();
  return target.SavePng(path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  std::string folder = argv[1];
  if (!folder.empty() && folder.back() != '/') folder += '/';
  int status = 0;
  auto write = [&](int32_t command, const Icon* icon) {
    const std::string name = std::to_string(command) + ".png";
    if (!DrawIcon(icon, folder + name)) {
      fprintf(stderr, "%s: cannot write %s\n", argv[0], (folder + name).c_str());
      status = 1;
      return;
    }
    printf("%s\n", name.c_str());
  };
  for (const Icon& icon : Icons()) write(icon.command, &icon);
  write(32884, nullptr);  // lock
  if (fflush(stdout) != 0 || ferror(stdout)) return 1;
  return status;
}
