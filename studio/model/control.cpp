// The base operations of designer controls: properties by path, children,
// attached styles, position and edge moves.
#include "studio/model/control.h"

// ---- VControl ----

xobject<VControlProp> VControl::GetProp(const sstring& path) { return ResolvePropPath(props_, path); }

// Each accessor goes through GetProp, so paths follow ResolvePropPath, while HasProp and FindProp
// compare top-level names only.
void VControl::SetPropString(const sstring& path, const sstring& text) { GetProp(path)->SetString(text); }

sstring VControl::GetPropString(const sstring& path) { return GetProp(path)->GetString(); }

void VControl::SetPropInt(const sstring& path, int32_t number) { GetProp(path)->SetInt(number); }

int32_t VControl::GetPropInt(const sstring& path) { return GetProp(path)->GetInt(); }

int32_t VControl::GetPropCount() const { return props_.GetCount(); }

xobject<VControlProp> VControl::GetPropAt(int32_t index) const { return props_[index]; }

bool VControl::HasProp(const sstring& name) const { return FindProp(name) != nullptr; }

VControlProp* VControl::FindProp(const sstring& name) const {
  for (VControlProp* prop : props_) {
    if (prop->GetName() == name) return prop;
  }
  return nullptr;
}

// ---- VControlBase ----

VControlBase::VControlBase(const sstring& type, const sstring& drawstyle, bool iscontainer,
                           bool designable)
    : type_(type), drawstyle_(drawstyle), iscontainer_(iscontainer), designable_(designable) {}

VControlBase::~VControlBase() {
  // A child that outlives this control (an undo record holds it) must not reach
  // back into freed memory.
  for (VControlBase* child : children_) {
    // Only children that still point here are cleared; a child already moved under another parent
    // keeps its new link.
    if (child && child->parent_ == this) child->parent_ = nullptr;
  }
}

sstring VControlBase::GetName() { return GetPropString("Name"); }

void VControlBase::SetName(const sstring& name) { SetPropString("Name", name); }

VRect VControlBase::GetPosition() {
  // A zero width together with a zero height marks the cache as unfilled, so a 0 by 0 control
  // rereads the Position properties on every call. FindOrCreate adds whichever of the four
  // children is missing.
  if (cache_.width == 0 && cache_.height == 0) {
    xobject<VControlProp> position = GetProp("Position");
    cache_.height = position->FindOrCreate("Height")->GetInt();
    cache_.width = position->FindOrCreate("Width")->GetInt();
    cache_.top = position->FindOrCreate("Top")->GetInt();
    cache_.left = position->FindOrCreate("Left")->GetInt();
  }
  return cache_;
}

void VControlBase::SetPosition(int32_t left, int32_t top, int32_t width, int32_t height) {
  // The cache is written first and then copied into the properties, so the two agree after every
  // SetPosition.
  cache_ = {left, top, width, height};
  WritePositionProps();
}

void VControlBase::WritePositionProps() {
  xobject<VControlProp> position = GetProp("Position");
  position->FindOrCreate("Left")->SetInt(cache_.left);
  position->FindOrCreate("Top")->SetInt(cache_.top);
  position->FindOrCreate("Width")->SetInt(cache_.width);
  position->FindOrCreate("Height")->SetInt(cache_.height);
}

void VControlBase::SetBounds(const VRect& rect) { SetPosition(rect.left, rect.top, rect.width, rect.height); }

VRect VControlBase::GetAbsoluteRect() {
  // Offsets add up through every ancestor while width and height stay the control's own: a child
  // at (5,5) in a panel at (10,20) on a form at (0,0) lands at (15,25).
  VRect rect = GetPosition();
  if (parent_) {
    const VRect outer = parent_->GetAbsoluteRect();
    rect.left += outer.left;
    rect.top += outer.top;
  }
  return rect;
}

void VControlBase::LayoutChildren() {
  // The base version places nothing itself; it only passes the call to each child in order.
  for (VControlBase* child : children_) child->LayoutChildren();
}

void VControlBase::AddChild(const xobject<VControlBase>& child) {
  // A null or already present child is ignored, so a control appears at most once in its parent's
  // list.
  if (!child || IndexOfChild(child.get()) >= 0) return;
  children_.Append(child.get());
  child->SetParent(this);
}

void VControlBase::RemoveChild(const xobject<VControlBase>& child) {
  // The parent link stays: callers may still ask where the control was.
  children_.Remove(child.get());
}

xobject<VControlBase> VControlBase::FindChildByName(const sstring& name) {
  for (VControlBase* child : children_) {
    if (child->GetName() == name) return child;
  }
  return {};
}

int32_t VControlBase::IndexOfChild(const VControlBase* child) const {
  for (int32_t i = 0; i < children_.GetCount(); ++i) {
    if (children_[i] == child) return i;
  }
  return -1;
}

void VControlBase::InsertChild(const xobject<VControlBase>& child, int32_t index) {
  if (!child || IndexOfChild(child.get()) >= 0) return;
  const int32_t count = children_.GetCount();
  children_.Append(child.get());
  // The child is appended first and then shifted into place. With 3 children and index 1, slot 3
  // takes slot 2, slot 2 takes slot 1, and slot 1 takes the child. An index below 0, or at or
  // beyond the count, leaves the child at the end.
  if (index >= 0 && index < count) {
    VControlBase** slots = children_.begin();
    for (int32_t i = count; i > index; --i) slots[i] = slots[i - 1];
    slots[index] = child.get();
  }
  child->SetParent(this);
}

void VControlBase::AddStyle(const xobject<VControlBase>& style) {
  if (!style) return;
  // A style that is already attached is not added a second time.
  for (VControlBase* attached : styles_) {
    if (attached == style.get()) return;
  }
  styles_.Append(style.get());
}

void VControlBase::RemoveStyle(const xobject<VControlBase>& style) { styles_.Remove(style.get()); }

xobject<VControlBase> VControlBase::FindStyle(const char* type) const {
  for (VControlBase* style : styles_) {
    if (style->type_ == type) return style;
  }
  return {};
}

void VControlBase::ReadSpacing(const xobject<VControlBase>& style, EdgeSpacing& spacing) {
  // With no style, or with a nonzero Auto, only autoSize is set and the four edges keep the
  // caller's values.
  if (!style || style->GetPropInt("Auto") != 0) {
    spacing.autoSize = true;
    return;
  }
  const sstring length = style->GetPropString("Length");
  // A non-empty Length sets all four edges to one number and overrides any per-edge properties.
  if (!length.empty()) {
    const int32_t all = length.ToInt();
    spacing.left = spacing.top = spacing.right = spacing.bottom = all;
    return;
  }
  spacing.left = style->GetPropInt("Left");
  spacing.top = style->GetPropInt("Top");
  spacing.right = style->GetPropInt("Right");
  spacing.bottom = style->GetPropInt("Bottom");
}

VRect VControlBase::Move(int32_t dx, int32_t dy, bool trial) {
  VRect rect = GetPosition();
  rect.left += dx;
  rect.top += dy;
  // With trial set, the moved rectangle is only returned and the control is left unchanged, so a
  // caller can test a move first.
  if (!trial) SetPosition(rect.left, rect.top, rect.width, rect.height);
  return rect;
}

int32_t VControlBase::MoveEdge(bool horizontal, bool nearEdge, int32_t delta, bool trial) {
  VRect rect = GetPosition();
  int32_t& start = horizontal ? rect.left : rect.top;
  int32_t& size = horizontal ? rect.width : rect.height;
  // A size never turns negative: an edge stops at the opposite one.
  if (nearEdge) {
    // Moving the left edge of a 10-wide control by 15 clamps the delta to 10: left grows by 10,
    // the width becomes 0, and 10 is returned, so the caller learns how far the edge really went.
    if (size - delta < 0) delta = size;
    start += delta;
    size -= delta;
  } else {
    // For the far edge, a 10-wide control given -15 gets a delta of -10, and the width becomes 0.
    if (size + delta < 0) delta = -size;
    size += delta;
  }
  if (!trial) SetPosition(rect.left, rect.top, rect.width, rect.height);
  return delta;
}

int32_t VControlBase::MoveLeftEdge(int32_t delta, bool trial) { return MoveEdge(true, true, delta, trial); }

int32_t VControlBase::MoveRightEdge(int32_t delta, bool trial) { return MoveEdge(true, false, delta, trial); }

int32_t VControlBase::MoveTopEdge(int32_t delta, bool trial) { return MoveEdge(false, true, delta, trial); }

int32_t VControlBase::MoveBottomEdge(int32_t delta, bool trial) { return MoveEdge(false, false, delta, trial); }
