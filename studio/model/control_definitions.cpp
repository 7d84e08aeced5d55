// Reading control definitions and bringing controls in line with them.
#include "studio/model/control_definitions.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/folder.h"
#include "studio/model/control_classes.h"
#include "studio/model/file_text.h"
#include "studio/model/ui_format.h"

namespace {

// The extension is matched case-sensitively at the end of the name, so "a.CTLD" is not loaded.
constexpr char kDefinitionExtension[] = ".ctld";

// At least one character must come before the extension. ".ctld" (length 5) fails the greater-than
// test, while "a.ctld" (length 6) passes.
bool HasDefinitionExtension(const std::string& name) {
  const size_t length = sizeof kDefinitionExtension - 1;
  return name.size() > length && name.compare(name.size() - length, length, kDefinitionExtension) == 0;
}

// Gives the load order. Because FindDefinition returns the first body of a type, the file that
// sorts earliest wins when two files declare the same type.
bool ByteLess(const std::string& a, const std::string& b) { return CompareText(a.c_str(), b.c_str()) < 0; }

}  // namespace

sstring ControlDefinitions::DefaultFolder() {
  return sstring((platform::ProgramFolder() + "Controls/").c_str());
}

// A folder that cannot be listed loads nothing and reports nothing.
void ControlDefinitions::LoadFolder(const sstring& folder) {
  std::vector<std::string> names;
  if (!platform::ListFiles(folder.c_str(), &names)) return;
  std::string prefix = folder.c_str();
  // The separator is added only when it is missing, so "C:/x" and "C:/x/" give the same paths.
  if (!prefix.empty() && prefix.back() != '/' && prefix.back() != '\\') prefix += '/';
  std::vector<std::string> paths;
  for (const std::string& name : names) {
    if (name[0] == '.' || !HasDefinitionExtension(name)) continue;
    paths.push_back(prefix + name);
  }
  // Sorting makes the load order independent of the order in which the platform lists the files.
  std::sort(paths.begin(), paths.end(), ByteLess);
  for (const std::string& path : paths) LoadDefinition(path.c_str());
}

// A file that cannot be read, or that parses to no root body, returns false and adds nothing.
// Otherwise its root body is appended after those already loaded.
bool ControlDefinitions::LoadDefinition(const sstring& path) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) return false;
  SConfig config;
  config.Parse(sstring(bytes.c_str()));
  xobject<SConfig::SBody> body = config.GetRoot();
  if (!body) return false;
  AddDefinition(body);
  return true;
}

// Linear search in load order; a later body with the same type is never returned.
xobject<SConfig::SBody> ControlDefinitions::FindDefinition(const sstring& type) const {
  for (SConfig::SBody* body : bodies_) {
    if (body->GetAttr("type") == type) return body;
  }
  return {};
}

// Works recursively, with depth 0 for a top property. A body that has a "props" child becomes a
// collection of its loaded children, and its "type" and "default" attributes are ignored. At depth
// kMaxUiNesting - 1 the collection is returned empty.
xobject<VControlProp> LoadPropDefinition(const SConfig::SBody& definition, int32_t depth) {
  xobject<VControlProp> prop(new VControlProp(definition.GetAttr("name")));
  prop->SetDisplayName(definition.GetAttr("displayname"));
  prop->SetDesc(definition.GetAttr("desc"));
  if (xobject<SConfig::SBody> children = definition.FindPath("props")) {
    prop->Value().SetCollection();
    // Properties below the depth a .ui file may hold are left out, so a damaged
    // definition cannot exhaust the stack here or in the walks over its controls.
    if (depth + 1 >= kMaxUiNesting) return prop;
    for (int32_t i = 0; i < children->GetChildCount(); ++i) {
      prop->AppendChild(LoadPropDefinition(*children->GetChild(i), depth + 1).get());
    }
    return prop;
  }
  const sstring type = definition.GetAttr("type");
  const sstring initial = definition.GetAttr("default");
  VPropValue& value = prop->Value();
  // The kind comes from "type", and "default" gives the initial value. Int and color read it with
  // ToInt, and bool is true for any nonzero number. An unknown or missing type gives an empty
  // collection.
  if (type == "int") {
    value.SetInt(initial.ToInt());
  } else if (type == "bool") {
    value.SetBool(initial.ToInt() != 0);
  } else if (type == "string") {
    value.SetString(initial);
  } else if (type == "text") {
    value.SetText(initial);
  } else if (type == "color") {
    value.SetColor(initial.ToInt());
  } else if (type == "combo") {
    value.SetCombo(initial);
    // Only the exact text "0" turns editing off; any other value, or no attribute, leaves the
    // property editable.
    if (definition.GetAttr("canedit") == "0") prop->SetCanEdit(false);
    if (xobject<SConfig::SBody> choices = definition.FindPath("choices")) {
      // Each attribute of "choices" becomes a key mapped to its text. An empty text shows the key
      // itself, so a="" gives a → a.
      for (const auto& [key, text] : choices->GetAttrs()) prop->GetChoices()[key] = text.empty() ? key : text;
    }
  } else {
    value.SetCollection();
  }
  return prop;
}

// Each flag is true only for the exact text "1". Top properties come from "props" and start at
// depth 0.
xobject<VControlBase> CreateControlFromDefinition(const SConfig::SBody& definition) {
  xobject<VControlBase> control =
      CreateControl(definition.GetAttr("type"), definition.GetAttr("drawstyle"),
                    definition.GetAttr("iscontainer") == "1", definition.GetAttr("designable") == "1");
  if (xobject<SConfig::SBody> props = definition.FindPath("props")) {
    for (int32_t i = 0; i < props->GetChildCount(); ++i) {
      control->AppendProp(LoadPropDefinition(*props->GetChild(i)).get());
    }
  }
  return control;
}

// Matches children by name and recurses into the ones both sides have, so the values in existing
// are never overwritten. A child that existing lacks is appended as the definition's own node, not
// a copy.
void MergePropDefinition(const VControlProp& definition, VControlProp& existing) {
  for (int32_t i = 0; i < definition.GetChildCount(); ++i) {
    xobject<VControlProp> child = definition.GetChildAt(i);
    if (VControlProp* own = existing.FindChild(child->GetName())) {
      MergePropDefinition(*child, *own);
    } else {
      existing.AppendChild(child.get());
    }
  }
}

// Builds a fresh control from the definition on every call and merges its properties in. An
// unknown type leaves the control untouched. Properties the definition no longer declares are
// kept.
void VControlBase::SyncWithDefinition(const ControlDefinitions& definitions) {
  xobject<SConfig::SBody> definition = definitions.FindDefinition(GetType());
  if (!definition) return;
  xobject<VControlBase> fresh = CreateControlFromDefinition(*definition);
  for (int32_t i = 0; i < fresh->GetPropCount(); ++i) {
    xobject<VControlProp> prop = fresh->GetPropAt(i);
    if (VControlProp* own = FindProp(prop->GetName())) {
      MergePropDefinition(*prop, *own);
    } else {
      AppendProp(prop.get());
    }
  }
}
