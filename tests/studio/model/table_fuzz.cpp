// libFuzzer target over table editing: the bytes shape a table document with any
// span values, then pick merges, splits, row and column commands and edge moves;
// built by scripts/fuzz-table.sh.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "studio/model/control_classes.h"
#include "studio/model/estring.h"
#include "studio/model/ui_doc.h"

namespace {

// Built once and shared by every input. It defines only Row and Cell, with RowSpan and ColSpan as
// ints defaulting to 1 and Spaned as a bool.
const xobject<ControlDefinitions>& Definitions() {
  static const xobject<ControlDefinitions> definitions = [] {
    xobject<ControlDefinitions> made(new ControlDefinitions);
    SConfig config;
    config.Parse(
        "row { type:Row drawstyle:row iscontainer:1 props { p { name:Position } } }"
        "cell { type:Cell drawstyle:cell iscontainer:1 props { p { name:RowSpan type:int default:1 }"
        " p { name:ColSpan type:int default:1 } p { name:Spaned type:bool } } }");
    made->AddDefinition(config.FindPath("row"));
    made->AddDefinition(config.FindPath("cell"));
    return made;
  }();
  return definitions;
}

// Reads the input one byte at a time. Past the end, Next yields 0, so decoding an input of any
// length always completes.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool More() const { return at_ < size_; }
  uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
  // One byte read as a signed 8-bit value (-128 to 127) is multiplied by 1000 when another byte is
  // divisible by 4, so values range from -128000 to 127000.
  int32_t Signed() { return static_cast<int8_t>(Next()) * (Next() % 4 == 0 ? 1000 : 1); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Builds the text of a collection-valued Position property whose Left, Top, Width and Height
// children are ints.
std::string Position(int32_t l, int32_t t, int32_t w, int32_t h) {
  std::string text = "Position { Value:\"\" ValueType:collection";
  const char* names[] = {"Left", "Top", "Width", "Height"};
  const int32_t values[] = {l, t, w, h};
  for (int i = 0; i < 4; ++i) text += std::string(" ") + names[i] + " { Value:" + std::to_string(values[i]) + " ValueType:int }";
  return text + " } ";
}

// A span value as a damaged or hand-edited file may hold it: the extremes, text
// past the int range, words, or any small number.
std::string SpanText(Bytes& in) {
  // There are twelve fixed texts: a pick byte below 12 chooses one of them, and any other byte
  // draws a number from Signed.
  static const char* const extremes[] = {"2147483647", "-2147483648", "99999999999", "-99999999999", "0", "-1",
                                         "1", "2", "3", "\"\"", "x", "2x"};
  const uint8_t pick = in.Next();
  if (pick < sizeof extremes / sizeof *extremes) return extremes[pick];
  return std::to_string(in.Signed());
}

std::string Property(const char* name, const std::string& value, const char* kind) {
  return std::string(name) + " { Value:" + value + " ValueType:" + kind + " } ";
}

// The table as a document holds it; the spans of each cell come from the bytes.
std::string TableDocument(Bytes& in) {
  std::string rowsText;
  // One to six rows; the first row has one to six cells, later rows zero to five.
  const int32_t rows = in.Next() % 6 + 1;
  int32_t top = 0;
  int32_t tableWidth = 0;
  for (int32_t r = 0; r < rows; ++r) {
    // Rows may be shorter than the first, as in a damaged file.
    const int32_t cells = in.Next() % 6 + (r == 0 ? 1 : 0);
    // Heights run from 0 to 39 and widths from 0 to 59, so zero-size rows and cells occur.
    const int32_t height = in.Next() % 40;
    std::string cellsText;
    int32_t left = 0;
    for (int32_t c = 0; c < cells; ++c) {
      const int32_t width = in.Next() % 60;
      cellsText += "Cell { drawstyle:cell iscontainer:1 " + Position(left, 0, width, height);
      // Bits 1, 2 and 4 add RowSpan, ColSpan and Spaned; bit 8 declares Spaned as bool, otherwise
      // as string.
      const uint8_t spans = in.Next();
      if (spans & 1) cellsText += Property("RowSpan", SpanText(in), "int");
      if (spans & 2) cellsText += Property("ColSpan", SpanText(in), "int");
      if (spans & 4) cellsText += Property("Spaned", SpanText(in), (spans & 8) ? "bool" : "string");
      cellsText += "} ";
      left += width;
    }
    // Each row is as wide as its own cells, while the table takes the widest row's width and the
    // sum of the heights.
    rowsText += "Row { drawstyle:row iscontainer:1 " + Position(0, top, left, height) + "@ { " + cellsText + "} } ";
    tableWidth = std::max(tableWidth, left);
    top += height;
  }
  return "Form { drawstyle:form iscontainer:1 " + Position(0, 0, 1000, 1000) + "@ { Table { drawstyle:table iscontainer:1 " +
         Position(10, 10, tableWidth, top) + "@ { " + rowsText + "} } } }";
}

// Any cell of the table, or a row or the table itself; null when there is none.
xobject<VControlBase> Pick(const xobject<VControlBase>& table, Bytes& in) {
  const int32_t rows = table->GetChildCount();
  const uint8_t which = in.Next();
  if (rows == 0 || which % 8 == 0) return table;
  xobject<VControlBase> row = table->GetChildAt(which % rows);
  const int32_t cells = row->GetChildCount();
  if (cells == 0 || which % 8 == 1) return row;
  return row->GetChildAt(in.Next() % cells);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  CUIDoc doc(Definitions());
  try {
    // Text the parser rejects throws EString and ends the run before any edit.
    doc.LoadFromText(TableDocument(in).c_str(), "fuzz.ui");
  } catch (const EString&) {
    return 0;
  }
  // Continues only when the form holds exactly one child, the table.
  if (!doc.GetForm() || doc.GetForm()->GetChildCount() != 1) return 0;
  xobject<VControlBase> table = doc.GetForm()->GetChildAt(0);
  // At most 64 edits, ending early when the bytes run out.
  for (int32_t step = 0; in.More() && step < 64; ++step) {
    // Thirteen operations; 12 falls to the default and moves the target.
    const uint8_t op = in.Next() % 13;
    xobject<VControlBase> target = Pick(table, in);
    const int32_t delta = in.Signed();
    const bool flag = in.Next() & 1;
    switch (op) {
      case 0: target->MoveLeftEdge(delta, flag); break;
      case 1: target->MoveRightEdge(delta, flag); break;
      case 2: target->MoveTopEdge(delta, flag); break;
      case 3: target->MoveBottomEdge(delta, flag); break;
      // The width is twice delta, so a negative delta asks for a negative width.
      case 4: target->SetBounds({delta, 0, delta * 2, 7}); break;
      // Selections pile up over steps until a merge or a deletion empties them.
      case 5: doc.SetSelected(target, true); break;
      // Merges whatever earlier steps selected, with the target as primary.
      case 6: doc.SetPrimary(target); doc.MergeCells(); doc.ClearSelection(); break;
      case 7: doc.SetPrimary(target); doc.UnmergeCells(); break;
      case 8: doc.InsertTableRow(flag, target); break;
      case 9: doc.InsertTableColumn(flag, target); break;
      // Clearing after a deletion means a later merge never starts from controls selected before
      // the table changed shape.
      case 10: doc.DeleteTableRow(target); doc.ClearSelection(); break;
      case 11: doc.DeleteTableColumn(target); doc.ClearSelection(); break;
      default: target->Move(delta, delta, flag); break;
    }
  }
  return 0;
}
