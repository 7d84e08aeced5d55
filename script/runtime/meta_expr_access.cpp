// Properties and elements.
#include "script/runtime/meta_expr_access.h"

#include "common/script_exception.h"
#include "script/runtime/evaluate.h"
#include "script/runtime/mo_stream.h"
#include "script/runtime/script_context.h"
#include "script/runtime/user_object.h"

namespace {

bool IsObjectValue(const _vm_data& v) { return v.type == VT_OBJECT && v.o; }

IScriptCollection* AsCollection(const _vm_data& v) {
  if (!IsObjectValue(v) || v.o->IsCollection() != 1) return nullptr;
  return dynamic_cast<IScriptCollection*>(v.o);
}

}  // namespace

NodeValue CMetaExprGetProp::Execute(CScriptContext& context) const {
  const char* name = context.NameTextOf(name_, linkedName_);
  // this.member reads from level 0, as the view `this` would make; no view is needed.
  if (const _UserObject* self = ThisInstance(object_.get(), context)) {
    return NodeValue(self->ReadMember(context.GetModule(), context.NameIdOf(name_, linkedName_), name, 0));
  }
  NodeValue object = Evaluate(object_.get(), context);
  if (!IsObjectValue(object)) ThrowError(sstring::ConcatText("call prop to null:", name).c_str());
  // Instances of script classes find members by name number.
  if (const _UserObject* instance = AsUserObject(object.o)) {
    return NodeValue(instance->ReadMember(context.GetModule(), context.NameIdOf(name_, linkedName_), name, instance->GetLevel()));
  }
  _vm_data out = VmNull();
  return NodeValue(*object.o->GetProp(&out, name));
}

NodeValue CMetaExprSetProp::Execute(CScriptContext& context) const {
  const char* name = context.NameTextOf(name_, linkedName_);
  if (_UserObject* self = ThisInstance(object_.get(), context)) {
    NodeValue value = Evaluate(value_.get(), context);
    self->WriteMember(context.GetModule(), context.NameIdOf(name_, linkedName_), name, 0, value);
    return NullValue();
  }
  NodeValue object = Evaluate(object_.get(), context);
  if (!IsObjectValue(object)) ThrowError("call to null");
  NodeValue value = Evaluate(value_.get(), context);
  if (_UserObject* instance = AsUserObject(object.o)) {
    instance->WriteMember(context.GetModule(), context.NameIdOf(name_, linkedName_), name, instance->GetLevel(), value);
    return NullValue();
  }
  object.o->SetProp(name, value);
  return NullValue();
}

NodeValue CMetaExprArrayGet::Execute(CScriptContext& context) const {
  NodeValue collection = Evaluate(collection_.get(), context);
  NodeValue index = Evaluate(index_.get(), context);
  IScriptCollection* items = AsCollection(collection);
  if (!items) ThrowError("ArrayGet for non collection object");
  _vm_data out = VmNull();
  return NodeValue(*items->GetArrayProp(&out, index));
}

NodeValue CMetaExprArraySet::Execute(CScriptContext& context) const {
  NodeValue collection = Evaluate(collection_.get(), context);
  NodeValue index = Evaluate(index_.get(), context);
  IScriptCollection* items = AsCollection(collection);
  if (!items) ThrowError("ArraySet for non collection object");
  NodeValue value = Evaluate(value_.get(), context);
  items->SetArrayProp(index, value);
  return NullValue();
}

void CMetaExprGetProp::Unserialize(mo_stream& stream) {
  object_ = stream.ReadRequired<CMetaExpr>();
  name_ = stream.ReadName();
}

void CMetaExprGetProp::Serialize(mo_stream& stream) const {
  stream.WriteObject(object_.get());
  stream.WriteInt(name_);
}

void CMetaExprSetProp::Unserialize(mo_stream& stream) {
  object_ = stream.ReadRequired<CMetaExpr>();
  name_ = stream.ReadName();
  value_ = stream.ReadRequired<CMetaExpr>();
}

void CMetaExprSetProp::Serialize(mo_stream& stream) const {
  stream.WriteObject(object_.get());
  stream.WriteInt(name_);
  stream.WriteObject(value_.get());
}

void CMetaExprArrayGet::Unserialize(mo_stream& stream) {
  collection_ = stream.ReadRequired<CMetaExpr>();
  index_ = stream.ReadRequired<CMetaExpr>();
}

void CMetaExprArrayGet::Serialize(mo_stream& stream) const {
  stream.WriteObject(collection_.get());
  stream.WriteObject(index_.get());
}

void CMetaExprArraySet::Unserialize(mo_stream& stream) {
  collection_ = stream.ReadRequired<CMetaExpr>();
  index_ = stream.ReadRequired<CMetaExpr>();
  value_ = stream.ReadRequired<CMetaExpr>();
}

void CMetaExprArraySet::Serialize(mo_stream& stream) const {
  stream.WriteObject(collection_.get());
  stream.WriteObject(index_.get());
  stream.WriteObject(value_.get());
}
