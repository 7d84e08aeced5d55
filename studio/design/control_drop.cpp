/*
 * Turns a toolbox definition into a control at a document point and attaches it. DropControl
 * creates the control, allows a form only when none exists and anything else only after one does,
 * gives a new table its rows and cells, asks ChooseParent for the parent under the point, converts
 * the point into that parent's coordinates, names and captions the control, attaches it and
 * records one undo step. ChooseParent refuses tables, rows, tabs for anything but sheets and style
 * groups for anything but styles, and otherwise climbs to the nearest container. Every refusal
 * returns before attaching or recording.
 */
#include "studio/design/control_drop.h"


#include <algorithm>

#include "studio/design/drawstyle.h"
#include "studio/model/control_definitions.h"

const char* const kOnlyOneFormMessage = "表单控件只能有一个！";
const char* const kFormFirstMessage = "添加控件前请先添加表单控件！";
const char* const kStyleGroupMessage = "样式组内只能添加样式或样式组！";

namespace {

constexpr int32_t kTableCells = 3;
constexpr int32_t kTableCellSize = 20;
constexpr int32_t kMinimumSize = 10;

bool Is(const VControlBase* control, const char* drawstyle) { return HasDrawStyle(control, drawstyle); }

bool IsStyle(const VControlBase* control) { return Is(control, "style") || Is(control, "stylegroup"); }

// Tables and rows are shaped only by the table commands; a tab holds only sheets.
bool Accepts(const VControlBase* parent, const VControlBase* child) {
  if (Is(parent, "table") || Is(parent, "row")) return false;
  if (Is(parent, "tab")) return Is(child, "tabsheet");
  return true;
}

// A new table is 60 x 60 with 3 rows of 3 cells; false when "Row" or "Cell" is not defined.
bool FillTable(const CUIDoc& doc, VControlBase* table) {
  const xobject<ControlDefinitions>& definitions = doc.GetDefinitions();
  if (!definitions) return false;
  xobject<SConfig::SBody> rowDefinition = definitions->FindDefinition("Row");
  xobject<SConfig::SBody> cellDefinition = definitions->FindDefinition("Cell");
  if (!rowDefinition || !cellDefinition) return false;
  // The table keeps its left and top; rows stack at 0, 20 and 40 inside it and cells sit at 0, 20
  // and 40 inside each row, all relative to their parent.
  const VRect at = table->GetPosition();
  const int32_t side = kTableCells * kTableCellSize;
  table->SetPosition(at.left, at.top, side, side);
  for (int32_t r = 0; r < kTableCells; ++r) {
    xobject<VControlBase> row = CreateControlFromDefinition(*rowDefinition);
    row->SetPosition(0, r * kTableCellSize, side, kTableCellSize);
    table->AddChild(row);
    for (int32_t c = 0; c < kTableCells; ++c) {
      xobject<VControlBase> cell = CreateControlFromDefinition(*cellDefinition);
      cell->SetPosition(c * kTableCellSize, 0, kTableCellSize, kTableCellSize);
      row->AddChild(cell);
    }
  }
  return true;
}

struct ParentChoice {
  bool refused = false;
  const char* message = nullptr;
  xobject<VControlBase> parent;
};

ParentChoice Refused(const char* message = nullptr) {
  ParentChoice choice;
  choice.refused = true;
  choice.message = message;
  return choice;
}

DropOutcome Refusal(const char* message = nullptr) {
  DropOutcome outcome;
  outcome.message = message;
  return outcome;
}

ParentChoice ChooseParent(CUIDoc& doc, const VControlBase* added, int32_t x, int32_t y) {
  const xobject<VControlBase> form = doc.GetForm();
  const xobject<VControlBase> hit = doc.HitTest(x, y).control;
  // Nothing under the point: the form is the parent.
  if (!hit) return {false, nullptr, form};
  if (Is(hit.get(), "table") || Is(hit.get(), "row")) return Refused();
  if (Is(hit.get(), "tab") && !Is(added, "tabsheet")) return Refused();
  if (Is(hit.get(), "stylegroup") && !IsStyle(added)) return Refused(kStyleGroupMessage);
  // A sheet dropped on a sheet becomes its sibling in the sheet's parent.
  if (Is(added, "tabsheet") && Is(hit.get(), "tabsheet")) {
    const xobject<VControlBase> parent = hit->GetParent();
    return {false, nullptr, parent ? parent : form};
  }
  if (IsStyle(added)) return {false, nullptr, Is(hit.get(), "stylegroup") ? hit : form};
  // Climbs from the hit control itself to the nearest container; with none on the way the form
  // takes the control.
  for (xobject<VControlBase> up = hit; up; up = up->GetParent()) {
    if (up->IsContainer()) return {false, nullptr, up};
  }
  return {false, nullptr, form};
}

}  // namespace

DropOutcome DropControl(CUIDoc& doc, const SConfig::SBody& definition, int32_t x, int32_t y) {
  const xobject<VControlBase> control = CreateControlFromDefinition(definition);
  // A definition that makes no control ends silently, as every default outcome does.
  if (!control) return {};
  const bool isForm = control->GetType() == "Form";
  if (isForm && doc.GetForm()) return Refusal(kOnlyOneFormMessage);
  if (!isForm && !doc.GetForm()) return Refusal(kFormFirstMessage);
  // A table is filled before its parent is chosen; a failed fill refuses silently before anything
  // is attached.
  if (Is(control.get(), "table") && !FillTable(doc, control.get())) return {};

  xobject<VControlBase> parent;
  if (!isForm) {
    const ParentChoice choice = ChooseParent(doc, control.get(), x, y);
    if (choice.refused) return Refusal(choice.message);
    parent = choice.parent;
    // Such a parent would leave the control outside the tree while the step claims it was added.
    if (!Accepts(parent.get(), control.get())) return {};
  }

  const VRect own = control->GetPosition();
  // Sizes below 10 are raised: a 0 x 0 definition drops as 10 x 10 at the drop point.
  VRect rect{x, y, std::max(own.width, kMinimumSize), std::max(own.height, kMinimumSize)};
  // The drop point is absolute and a child stores it relative: a drop at (120, 90) in a parent at
  // (100, 50) gives (20, 40).
  if (parent) {
    const VRect outer = parent->GetAbsoluteRect();
    rect.left -= outer.left;
    rect.top -= outer.top;
  }
  control->SetPosition(rect.left, rect.top, rect.width, rect.height);
  const sstring name = doc.NewControlName(control->GetType());
  control->SetPropString("Name", name);
  control->SetPropString("Caption", name);

  if (!parent) {
    doc.SetForm(control);
  } else {
    // A tab's child ignores the drop point and fills the tab below its buttons: a 200 x 150 tab
    // with ButtonHeight 24 gives (0, 24, 200, 126).
    if (Is(parent.get(), "tab")) {
      const VRect tab = parent->GetPosition();
      const int32_t buttons = parent->GetPropInt("ButtonHeight");
      control->SetPosition(0, buttons, tab.width, tab.height - buttons);
    }
    parent->AddChild(control);
  }
  // The undo step is recorded only after the control is attached, so a refused drop leaves none.
  xobject<UndoData> record(new UndoData(UndoData::kAdded));
  record->control = control;
  doc.GetUndoMgr()->AddUndo(record.get());
  doc.SetModified(true);
  return {true, nullptr, control};
}
