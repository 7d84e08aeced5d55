// Node's members over a shared configuration body.
#include "libs/base/node_object.h"

#include "common/script_exception.h"
#include "common/value_rules.h"

namespace {

const char kValueKey[] = "__value__";

}  // namespace

_vm_data* INodeImpl::GetProp(_vm_data* out, const char* name) {
  if (IsName(name, "Name")) return ReturnText(out, body_->GetName().c_str());
  if (IsName(name, "ChildCount")) {
    *out = VmInt(body_->GetChildCount());
    return out;
  }
  if (IsName(name, "Value")) return ReturnText(out, body_->GetAttr(kValueKey).c_str());
  ThrowUnknownProperty(GetTypeName(), name);
}

// Arguments are turned into text before the body is touched: an object's text form
// may run a script that gives this node another body and frees the old one.

void INodeImpl::SetProp(const char* name, _vm_data value) {
  if (!IsName(name, "Name") && !IsName(name, "Value")) return;
  const sstring text = ValueText(value);
  if (IsName(name, "Name")) body_->SetName(text);
  else body_->SetAttr(kValueKey, text);
}

_vm_data* INodeImpl::Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) {
  if (IsName(name, "Create")) {
    *out = VmObject(new INodeImpl);
    return out;
  }
  if (IsName(name, "GetChild")) return GetChild(out, RequireArg(argc, argv));
  if (IsName(name, "AddChild")) return AddChild(out, RequireArg(argc, argv));
  if (IsName(name, "FromString")) return FromString(out, RequireArg(argc, argv));
  ThrowUnknownMethod(GetTypeName(), name);
}

IScriptString* INodeImpl::ToString() { return NewTextObject(body_->ToText().c_str()); }

_vm_data* INodeImpl::GetArrayProp(_vm_data* out, _vm_data key) {
  const sstring name = ValueText(key);
  return ReturnText(out, body_->GetAttr(name).c_str());
}

void INodeImpl::SetArrayProp(_vm_data key, _vm_data value) {
  const sstring name = ValueText(key);
  const sstring text = ValueText(value);
  body_->SetAttr(name, text);
}

_vm_data* INodeImpl::GetChild(_vm_data* out, const _vm_data& index) {
  const int32_t i = ValueToInt(index);
  INodeImpl* node = new INodeImpl;
  // An index without a child leaves the new node its own empty body.
  sobject<SConfig::SBody> child = body_->GetChild(i);
  if (child) node->body_ = child;
  *out = VmObject(node);
  return out;
}

_vm_data* INodeImpl::AddChild(_vm_data* out, const _vm_data& child) {
  if (child.type != VT_OBJECT || !child.o) ThrowError("wrong arg");
  auto* node = IsObjectOfType(child, "Node") ? dynamic_cast<INodeImpl*>(child.o) : nullptr;
  if (!node) ThrowError("wrong data type");
  // A body below itself would make the text form and every walk endless.
  if (node->Body()->Contains(body_.get())) ThrowError("node cycle");
  body_->AddChild(node->body_);
  *out = VmInt(0);
  return out;
}

_vm_data* INodeImpl::FromString(_vm_data* out, const _vm_data& text) {
  sobject<SConfig> config(new SConfig);
  config->Parse(ValueText(text));
  sobject<SConfig::SBody> root = config->GetRoot();
  body_ = root ? root : sobject<SConfig::SBody>(new SConfig::SBody);
  *out = VmInt(0);
  return out;
}
