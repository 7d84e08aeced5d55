// Property values: kinds, text form and integer reading; property paths.
#include "studio/model/control_prop.h"

#include "common/value_conversions.h"
#include "common/vm_data.h"

namespace {

struct KindNameEntry {
  int32_t kind;
  const char* name;
};

// Read in both directions: KindFromName maps names to kinds and KindName maps kinds to names.
constexpr KindNameEntry kKindNames[] = {
    {VPropValue::kInt, "int"},     {VPropValue::kBool, "bool"},   {VPropValue::kString, "string"},
    {VPropValue::kText, "text"},   {VPropValue::kCombo, "combo"}, {VPropValue::kColor, "color"},
    {VPropValue::kCollection, "collection"},
};

// Splits at the first "/": the text before it, and after it ("" without one).
void SplitHead(const sstring& path, sstring& head, sstring& rest) {
  // For example, "a/b/c" gives head "a" and rest "b/c", and "a" gives head "a" with an empty rest.
  const int slash = path.Find("/", 0);
  if (slash < 0) {
    head = path;
    rest.Reset();
    return;
  }
  head = sstring::Left(path.c_str(), slash);
  rest = sstring(path.c_str() + slash + 1);
}

// Null entries are skipped, and the first property with the name is returned.
VControlProp* FindNamed(const xobjarray<VControlProp>& list, const sstring& name) {
  for (VControlProp* prop : list) {
    if (prop && prop->GetName() == name) return prop;
  }
  return nullptr;
}

}  // namespace

// Unknown names map to kString, just as KindName maps unknown kinds to "string".
int32_t VPropValue::KindFromName(const sstring& name) {
  for (const KindNameEntry& entry : kKindNames) {
    if (name == entry.name) return entry.kind;
  }
  return kString;
}

const char* VPropValue::KindName(int32_t kind) {
  for (const KindNameEntry& entry : kKindNames) {
    if (entry.kind == kind) return entry.name;
  }
  return "string";
}

// For numeric and collection kinds, the returned reference points into cachedText_. The next call
// on the same value overwrites it. Items "a" and "b" give "a,b", and no items give "".
const sstring& VPropValue::ToString() const {
  switch (kind_) {
    case kInt:
    case kBool:
    case kColor:
      cachedText_ = IntToString(number_);
      return cachedText_;
    case kCollection: {
      sstring joined("");
      for (size_t i = 0; i < items_.size(); ++i) {
        if (i > 0) joined.AppendText(",");
        joined.AppendString(items_[i]);
      }
      cachedText_ = joined;
      return cachedText_;
    }
    default:
      return text_;
  }
}

// A collection reads as its item count, and text kinds are read as numbers.
int32_t VPropValue::ToInt() const {
  switch (kind_) {
    case kInt:
    case kBool:
    case kColor:
      return number_;
    case kCollection:
      return static_cast<int32_t>(items_.size());
    case kString:
    case kText:
    case kCombo:
      return text_.ToInt();
    default:
      return 0;
  }
}

bool VControlProp::HasChild(const sstring& name) const { return FindChild(name) != nullptr; }

VControlProp* VControlProp::FindChild(const sstring& name) const { return FindNamed(children_, name); }

xobject<VControlProp> VControlProp::FindOrCreate(const sstring& path) {
  return ResolvePropPath(children_, path);
}

// Each missing name is appended as a new property with an empty string value. "a/b" with no "a"
// makes "a" and then "b" under it. "a/" returns "a". "a//b" makes a middle property named "".
xobject<VControlProp> ResolvePropPath(xobjarray<VControlProp>& list, const sstring& path) {
  // A loop rather than recursion: a path is outside input (a document, a script).
  xobjarray<VControlProp>* current = &list;
  sstring rest = path;
  for (;;) {
    sstring head;
    SplitHead(rest, head, rest);
    VControlProp* found = FindNamed(*current, head);
    if (!found) {
      found = new VControlProp(head);
      current->Append(found);
    }
    if (rest.empty()) return found;
    current = &found->children_;
  }
}
