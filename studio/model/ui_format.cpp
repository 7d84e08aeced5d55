// Writing controls and properties as configuration-tree bodies, and reading them back.
#include "studio/model/ui_format.h"

#include <vector>

#include "studio/model/control_classes.h"
#include "studio/model/control_definitions.h"
#include "studio/model/estring.h"

namespace {

// Name of the body that holds a control's child controls; while loading, any child body with this
// name is read as that holder and never as a property.
constexpr char kChildrenBody[] = "@";
// Name of the body under a combo property that holds its choices as attributes; property loading
// skips it when collecting nested properties.
constexpr char kChoicesBody[] = "@choices";

// Booleans are written as "1" or "0", and the loaders compare against "1", so any other text reads
// back as false.
const char* Flag(bool on) { return on ? "1" : "0"; }

// Depth 0 is the root, so with a limit of 1000, depths 0 to 999 load and a body at depth 1000
// throws EString with the limit in its message.
void CheckNesting(int32_t depth) {
  if (depth >= kMaxUiNesting) throw EString(sstring::FromFormat("控件或属性嵌套超过%d层", kMaxUiNesting));
}

xobject<VControlBase> LoadControlAt(const xobject<SConfig::SBody>& body, const ControlDefinitions& definitions,
                                    int32_t depth);

}  // namespace

// Writes the texts, the value as text and its kind as a name; a combo also gets CanEdit and a
// choices body, which is added before the nested property bodies.
xobject<SConfig::SBody> VControlProp::Save() const {
  xobject<SConfig::SBody> body(new SConfig::SBody(name_));
  body->SetAttr("displayname", displayName_);
  body->SetAttr("desc", desc_);
  body->SetAttr("Value", value_.ToString());
  body->SetAttr("ValueType", VPropValue::KindName(value_.GetKind()));
  if (value_.GetKind() == VPropValue::kCombo) {
    body->SetAttr("CanEdit", Flag(canEdit_));
    xobject<SConfig::SBody> choices(new SConfig::SBody(kChoicesBody));
    for (const auto& [key, text] : choices_) choices->SetAttr(key, text);
    body->AddChild(choices);
  }
  for (const VControlProp* child : children_) body->AddChild(child->Save());
  return body;
}

void VControlProp::LoadAt(const SConfig::SBody& body, int32_t depth) {
  CheckNesting(depth);
  name_ = body.GetName();
  displayName_ = body.GetAttr("displayname");
  desc_ = body.GetAttr("desc");
  const int32_t kind = VPropValue::KindFromName(body.GetAttr("ValueType"));
  const sstring text = body.GetAttr("Value");
  if (kind == VPropValue::kCombo) {
    // CanEdit and the choices are read only for combos; other kinds leave canEdit_ and choices_ as
    // they were, and a combo without a choices body keeps its old choices.
    canEdit_ = body.GetAttr("CanEdit") == "1";
    if (xobject<SConfig::SBody> choices = body.FindPath(kChoicesBody)) {
      choices_.clear();
      for (const auto& [key, choice] : choices->GetAttrs()) choices_[key] = choice;
    }
  }
  // The kind decides how the Value text is parsed: ints and colours go through ToInt, booleans
  // compare with "1", a collection ignores the text, and an unrecognised kind keeps it as a plain
  // string.
  switch (kind) {
    case VPropValue::kInt: value_.SetInt(text.ToInt()); break;
    case VPropValue::kBool: value_.SetBool(text == "1"); break;
    case VPropValue::kText: value_.SetText(text); break;
    case VPropValue::kCombo: value_.SetCombo(text); break;
    case VPropValue::kColor: value_.SetColor(text.ToInt()); break;
    case VPropValue::kCollection: value_.SetCollection(); break;
    default: value_.SetString(text); break;
  }
  // Nested properties are rebuilt from scratch, so loading into a used property keeps none of its
  // old children.
  children_.SetSize(0);
  for (int32_t i = 0; i < body.GetChildCount(); ++i) {
    xobject<SConfig::SBody> childBody = body.GetChild(i);
    if (childBody->GetName() == kChoicesBody) continue;
    xobject<VControlProp> child(new VControlProp);
    child->LoadAt(*childBody, depth + 1);
    children_.Append(child.get());
  }
}

// The body is named by the control's type; property bodies come first, and the holder is written
// only when there are child controls.
xobject<SConfig::SBody> VControlBase::Save() {
  xobject<SConfig::SBody> body(new SConfig::SBody(type_));
  body->SetAttr("drawstyle", drawstyle_);
  body->SetAttr("iscontainer", Flag(iscontainer_));
  body->SetAttr("designable", Flag(designable_));
  for (int32_t i = 0; i < GetPropCount(); ++i) body->AddChild(GetPropAt(i)->Save());
  if (children_.GetCount() > 0) {
    xobject<SConfig::SBody> holder(new SConfig::SBody(kChildrenBody));
    for (VControlBase* child : children_) holder->AddChild(child->Save());
    body->AddChild(holder);
  }
  return body;
}

xobject<VControlBase> LoadControl(const xobject<SConfig::SBody>& body, const ControlDefinitions& definitions) {
  return LoadControlAt(body, definitions, 0);
}

namespace {

xobject<VControlBase> LoadControlAt(const xobject<SConfig::SBody>& body, const ControlDefinitions& definitions,
                                    int32_t depth) {
  // A null body gives an empty result, and the holder loop below drops such results without adding
  // them.
  if (!body) return {};
  CheckNesting(depth);
  xobject<VControlBase> control = CreateControl(body->GetName(), body->GetAttr("drawstyle"),
                                                body->GetAttr("iscontainer") == "1",
                                                body->GetAttr("designable") == "1");
  for (int32_t i = 0; i < body->GetChildCount(); ++i) {
    xobject<SConfig::SBody> child = body->GetChild(i);
    if (child->GetName() == kChildrenBody) {
      for (int32_t j = 0; j < child->GetChildCount(); ++j) {
        xobject<VControlBase> loaded = LoadControlAt(child->GetChild(j), definitions, depth + 1);
        if (loaded) control->AddChild(loaded);
      }
      continue;
    }
    xobject<VControlProp> prop(new VControlProp);
    prop->Load(*child);
    control->AppendProp(prop.get());
  }
  // Syncing runs once all properties and children are attached; each child was already synced in
  // its own recursive call.
  control->SyncWithDefinition(definitions);
  return control;
}

}  // namespace
