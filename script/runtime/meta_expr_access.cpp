// Properties and elements.
#include "script/runtime/meta_expr_access.h"

#include "common/quoted_value.h"
#include "common/script_exception.h"
#include "script/runtime/evaluate.h"
#include "script/runtime/mo_stream.h"
#include "script/runtime/operators.h"
#include "script/runtime/script_context.h"
#include "script/runtime/text_append.h"
#include "script/runtime/user_object.h"

namespace {

bool IsObjectValue(const _vm_data& v) { return v.type == VT_OBJECT && v.o; }

}  // namespace


// Passes 0 as the first level whatever level the instance record stands at, whereas ReadProperty
// passes the instance's own GetLevel, so `this.m` always searches from the bottom of the chain.
NodeValue ReadOwnMember(CScriptContext& context, const _UserObject& self, int32_t name, const char* text) {
  return NodeValue(self.ReadMember(context.GetModule(), name, text, 0));
}

void WriteOwnMember(CScriptContext& context, _UserObject& self, int32_t name, const char* text,
                    const _vm_data& value) {
  self.WriteMember(context.GetModule(), name, text, 0, value);
}

// The name number is used only for script class instances; any other object is asked by its text
// alone.
NodeValue ReadProperty(CScriptContext& context, const _vm_data& object, int32_t name, const char* text) {
  // The test also rejects a record typed as an object whose pointer is null, so the GetProp below
  // never sees a null object.
  if (!IsObjectValue(object)) ThrowQuoting("call prop to null:", text);
  // Instances of script classes find members by name number.
  if (const _UserObject* instance = AsInstance(object.o)) {
    return NodeValue(instance->ReadMember(context.GetModule(), name, text, instance->GetLevel()));
  }
  // GetProp fills out and gives back a pointer to the value it read, which NodeValue takes from
  // here.
  _vm_data out = VmNull();
  return NodeValue(*object.o->GetProp(&out, text));
}

void CheckPropertyObject(const _vm_data& object) {
  if (!IsObjectValue(object)) ThrowError("call to null");
}

// Nothing here checks object, and object.o is used at once, so a caller first runs
// CheckPropertyObject, as CMetaExprSetProp::Execute does before it evaluates the value.
void WriteProperty(CScriptContext& context, const _vm_data& object, int32_t name, const char* text,
                   const _vm_data& value) {
  if (_UserObject* instance = AsInstance(object.o)) {
    instance->WriteMember(context.GetModule(), name, text, instance->GetLevel(), value);
    return;
  }
  object.o->SetProp(text, value);
}

NodeValue CMetaExprGetProp::Execute(CScriptContext& context) const {
  const char* text = context.NameText(name_);
  const int32_t name = context.NameId(name_);
  // When ThisInstance gives an instance, the object expression is not evaluated and no reference
  // to it is taken; the read starts at level 0.
  if (const _UserObject* self = ThisInstance(object_.get(), context)) return ReadOwnMember(context, *self, name, text);
  NodeValue object = Evaluate(object_.get(), context);
  return ReadProperty(context, object, name, text);
}

// The order matters: for another object, the object is evaluated and checked before the value. So
// `n.m = f()` with n null throws "call to null" without running f.
NodeValue CMetaExprSetProp::Execute(CScriptContext& context) const {
  const char* text = context.NameText(name_);
  const int32_t name = context.NameId(name_);
  if (_UserObject* self = ThisInstance(object_.get(), context)) {
    // With appended_ nonzero, the value is not evaluated as a whole tree; Appended builds it on
    // the member's current record from level 0.
    NodeValue value = appended_ ? Appended(context, *self, 0) : Evaluate(value_.get(), context);
    WriteOwnMember(context, *self, name, text, value);
    return NullValue();
  }
  NodeValue object = Evaluate(object_.get(), context);
  CheckPropertyObject(object);
  // Appending applies only to script class instances; for other objects the value tree is
  // evaluated as it stands, even when appended_ is set.
  const _UserObject* instance = appended_ ? AsInstance(object.o) : nullptr;
  NodeValue value = instance ? Appended(context, *instance, instance->GetLevel()) : Evaluate(value_.get(), context);
  WriteProperty(context, object, name, text, value);
  return NullValue();
}

// The callback looks the member up by name number and text from firstLevel, and gives
// AppendedOnTree the record the member holds at that moment.
NodeValue CMetaExprSetProp::Appended(CScriptContext& context, const _UserObject& instance, int32_t firstLevel) const {
  return AppendedOnTree(context, value_.get(), appended_, [&]() -> const _vm_data* {
    return instance.MemberRecord(context.GetModule(), context.NameId(name_), context.NameText(name_), firstLevel);
  });
}

// Recomputed by every setter and by Unserialize, since the count depends on all three of object,
// name and value. For `o.s = o.s + a` the leaf is the read `o.s`, which matches, so the count
// stays. For `o.s = p.s + a` the two objects are not the same read, so it is 0 and Execute
// evaluates the value plainly.
void CMetaExprSetProp::NoteAppend() {
  const CMetaExpr* leaf = nullptr;
  appended_ = CountAppended(value_.get(), leaf);
  const bool member = leaf && leaf->GetMetaType() == MT_EXPR_GET_PROP &&
                      static_cast<const CMetaExprGetProp*>(leaf)->GetName() == name_;
  if (!member || !ReadsSame(object_.get(), static_cast<const CMetaExprGetProp*>(leaf)->GetObject())) appended_ = 0;
}

// GetArrayProp fills out and gives back a pointer to the element, which is wrapped as the result.
NodeValue GetElement(const _vm_data& collection, const _vm_data& index) {
  IScriptCollection* items = CollectionOf(collection);
  if (!items) ThrowError("ArrayGet for non collection object");
  _vm_data out = VmNull();
  return NodeValue(*items->GetArrayProp(&out, index));
}

IScriptCollection* CollectionForSet(const _vm_data& collection) {
  IScriptCollection* items = CollectionOf(collection);
  if (!items) ThrowError("ArraySet for non collection object");
  return items;
}

// The collection is evaluated before the index, so their side effects run in source order.
NodeValue CMetaExprArrayGet::Execute(CScriptContext& context) const {
  NodeValue collection = Evaluate(collection_.get(), context);
  NodeValue index = Evaluate(index_.get(), context);
  return GetElement(collection, index);
}

NodeValue CMetaExprArraySet::Execute(CScriptContext& context) const {
  NodeValue collection = Evaluate(collection_.get(), context);
  NodeValue index = Evaluate(index_.get(), context);
  // The collection is checked after the index is evaluated but before the value, so a
  // non-collection throws without running the value's side effects.
  IScriptCollection* items = CollectionForSet(collection);
  // Not evaluated for a value that is no collection.
  NodeValue value = appended_ ? AppendedOnTree(context, value_.get(), appended_,
                                               [&] { return collection.o->PeekElement(index); })
                              : Evaluate(value_.get(), context);
  items->SetArrayProp(index, value);
  return NullValue();
}

// Both the collection and the index of the leaf must be the same reads as this node's own, because
// Execute peeks the element through this node's collection and index.
void CMetaExprArraySet::NoteAppend() {
  const CMetaExpr* leaf = nullptr;
  appended_ = CountAppended(value_.get(), leaf);
  const auto* element = leaf && leaf->GetMetaType() == MT_EXPR_ARRAY_GET ? static_cast<const CMetaExprArrayGet*>(leaf)
                                                                         : nullptr;
  if (!element || !ReadsSame(collection_.get(), element->GetCollection()) ||
      !ReadsSame(index_.get(), element->GetIndex())) {
    appended_ = 0;
  }
}

void CMetaExprGetProp::Unserialize(mo_stream& stream) {
  object_ = stream.ReadRequired<CMetaExpr>();
  name_ = stream.ReadName();
}

void CMetaExprGetProp::Serialize(mo_stream& stream) const {
  stream.WriteObject(object_.get());
  stream.WriteInt(name_);
}

// appended_ is not stored in the stream, so it is worked out again once all three parts are read;
// Serialize writes only object, name and value.
void CMetaExprSetProp::Unserialize(mo_stream& stream) {
  object_ = stream.ReadRequired<CMetaExpr>();
  name_ = stream.ReadName();
  value_ = stream.ReadRequired<CMetaExpr>();
  NoteAppend();
}

void CMetaExprSetProp::Serialize(mo_stream& stream) const {
  stream.WriteObject(object_.get());
  stream.WriteInt(name_);
  stream.WriteObject(value_.get());
}

// Reads the parts in the order Serialize writes them: collection, then index.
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
  NoteAppend();
}

void CMetaExprArraySet::Serialize(mo_stream& stream) const {
  stream.WriteObject(collection_.get());
  stream.WriteObject(index_.get());
  stream.WriteObject(value_.get());
}
