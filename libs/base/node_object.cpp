// Node's members over a shared configuration body.
#include "libs/base/node_object.h"

#include "common/member_table.h"
#include "common/script_exception.h"
#include "common/value_rules.h"

namespace {

const char kValueKey[] = "__value__";

}  // namespace

// Setters turn the value into text before the body is touched: an object's text
// form may run a script that gives this node another body and frees the old one.
struct INodeImpl::Members {
  using M = MembersOf<INodeImpl>;
  static constexpr auto kGetters = MakeMembers<M::Getter>({
      {"Name", MemberUse::kAnyObject,
       [](INodeImpl& self, _vm_data* out) { return ReturnText(out, self.body_->GetName().c_str()); }},
      {"ChildCount", MemberUse::kAnyObject,
       [](INodeImpl& self, _vm_data* out) {
         *out = VmInt(self.body_->GetChildCount());
         return out;
       }},
      {"Value", MemberUse::kAnyObject,
       [](INodeImpl& self, _vm_data* out) {
         return ReturnText(out, self.body_->GetAttr(kValueKey).c_str());
       }},
  });
  static constexpr auto kSetters = MakeMembers<M::Setter>({
      {"Name", MemberUse::kAnyObject,
       [](INodeImpl& self, const _vm_data& value) {
         const sstring text = ValueText(value);
         self.body_->SetName(text);
       }},
      {"Value", MemberUse::kAnyObject,
       [](INodeImpl& self, const _vm_data& value) {
         const sstring text = ValueText(value);
         self.body_->SetAttr(kValueKey, text);
       }},
  });
  static constexpr auto kMethods = MakeMembers<M::Method>({
      {"Create", MemberUse::kAnyObject,
       [](INodeImpl&, _vm_data* out, int32_t, _vm_data*) {
         *out = VmObject(new INodeImpl);
         return out;
       }},
      {"GetChild", MemberUse::kAnyObject,
       [](INodeImpl& self, _vm_data* out, int32_t argc, _vm_data* argv) {
         return self.GetChild(out, RequireArg(argc, argv));
       }},
      {"AddChild", MemberUse::kAnyObject,
       [](INodeImpl& self, _vm_data* out, int32_t argc, _vm_data* argv) {
         return self.AddChild(out, RequireArg(argc, argv));
       }},
      {"FromString", MemberUse::kAnyObject,
       [](INodeImpl& self, _vm_data* out, int32_t argc, _vm_data* argv) {
         return self.FromString(out, RequireArg(argc, argv));
       }},
  });
};

_vm_data* INodeImpl::GetProp(_vm_data* out, const char* name) {
  if (auto* get = Members::kGetters.Reach(name)) return (*get)(*this, out);
  ThrowUnknownProperty(GetTypeName(), name);
}

// Other names are accepted and ignored.
void INodeImpl::SetProp(const char* name, _vm_data value) {
  if (auto* set = Members::kSetters.Reach(name)) (*set)(*this, value);
}

_vm_data* INodeImpl::Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) {
  if (auto* method = Members::kMethods.Reach(name)) return (*method)(*this, out, argc, argv);
  ThrowUnknownMethod(GetTypeName(), name);
}

IScriptString* INodeImpl::ToString() {
  // The text is made once under the page's bound, not copied again.
  sstring text = body_->ToText();
  return text.empty() ? NewTextObject("") : text.Detach();
}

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
  auto* node = OwnObjectOf<INodeImpl>(child.o);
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
