// Properties and elements.
#include "script/runtime/meta_expr_access.h"

#include "common/script_exception.h"
#include "script/runtime/script_context.h"

namespace {

bool IsObjectValue(const _vm_data& v) { return v.type == VT_OBJECT && v.o; }

IScriptCollection* AsCollection(const _vm_data& v) {
  if (!IsObjectValue(v) || v.o->IsCollection() != 1) return nullptr;
  return dynamic_cast<IScriptCollection*>(v.o);
}

}  // namespace

VmDataImpl CMetaExprGetProp::Execute(CScriptContext& context) const {
  VmDataImpl object = ExecuteOrNull(object_.get(), context);
  const char* name = context.NameAt(name_).c_str();
  if (!IsObjectValue(object)) ThrowError(sstring::ConcatText("call prop to null:", name).c_str());
  _vm_data out = VmNull();
  return VmDataImpl(*object.o->GetProp(&out, name));
}

VmDataImpl CMetaExprSetProp::Execute(CScriptContext& context) const {
  VmDataImpl object = ExecuteOrNull(object_.get(), context);
  if (!IsObjectValue(object)) ThrowError("call to null");
  VmDataImpl value = ExecuteOrNull(value_.get(), context);
  object.o->SetProp(context.NameAt(name_).c_str(), value);
  return NullValue();
}

VmDataImpl CMetaExprArrayGet::Execute(CScriptContext& context) const {
  VmDataImpl collection = ExecuteOrNull(collection_.get(), context);
  VmDataImpl index = ExecuteOrNull(index_.get(), context);
  IScriptCollection* items = AsCollection(collection);
  if (!items) ThrowError("ArrayGet for non collection object");
  _vm_data out = VmNull();
  return VmDataImpl(*items->GetArrayProp(&out, index));
}

VmDataImpl CMetaExprArraySet::Execute(CScriptContext& context) const {
  VmDataImpl collection = ExecuteOrNull(collection_.get(), context);
  VmDataImpl index = ExecuteOrNull(index_.get(), context);
  IScriptCollection* items = AsCollection(collection);
  if (!items) ThrowError("ArraySet for non collection object");
  VmDataImpl value = ExecuteOrNull(value_.get(), context);
  items->SetArrayProp(index, value);
  return NullValue();
}
