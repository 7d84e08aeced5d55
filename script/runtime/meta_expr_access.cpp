// Properties and elements.
#include "script/runtime/meta_expr_access.h"

#include "common/script_exception.h"
#include "script/runtime/evaluate.h"
#include "script/runtime/mo_stream.h"
#include "script/runtime/operators.h"
#include "script/runtime/script_context.h"
#include "script/runtime/user_object.h"

namespace {

bool IsObjectValue(const _vm_data& v) { return v.type == VT_OBJECT && v.o; }

IScriptCollection* AsCollection(const _vm_data& v) {
  return IsObjectValue(v) ? ContractOf<IScriptCollection>(v.o) : nullptr;
}

}  // namespace

bool IsThisLiteral(const CMetaExpr* node) {
  if (!node || node->GetReach() != CMetaExpr::Reach::kLiteral) return false;
  const _vm_data& value = static_cast<const CMetaExprLiteral*>(node)->GetValue();
  return value.type == VT_OBJECT && value.i == CMetaExprLiteral::kThis;
}

[[gnu::always_inline]] inline const VmDataImpl* CMetaExprGetProp::OwnMember(const _UserObject* self,
                                                                             CScriptContext& context) const {
  if (!self || !slot_.owner || !context.Linked() || linkedName_.module != context.GetModule()) return nullptr;
  return self->MemberOfClass(slot_.owner, slot_.depth, slot_.index, linkedName_.number);
}

// A linked place is found only for `this`: the running method's instance.
inline const _UserObject* RunningInstance(const CScriptContext& context) {
  const ScriptFrame* frame = context.InnermostFrame();
  return frame ? frame->GetInstance() : nullptr;
}

NodeValue CMetaExprGetProp::Execute(CScriptContext& context) const {
  if (const VmDataImpl* member = OwnMember(RunningInstance(context), context)) [[likely]] return NodeValue(*member);
  return Search(context);
}

bool CMetaExprGetProp::ReadOwn(const _UserObject& self, CScriptContext& context, NodeValue& out) const {
  // The run is linked and the link pass found the place; the module may still be another's.
  if (linkedName_.module != context.GetModule()) [[unlikely]] return false;
  return ReadSelf(self, out);
}

bool CMetaExprGetProp::ReadSelf(const _UserObject& self, NodeValue& out) const {
  const VmDataImpl* member = self.MemberOfClass(slot_.owner, slot_.depth, slot_.index, linkedName_.number);
  if (!member) [[unlikely]] return false;
  if (HoldsReference(*member) || HoldsReference(out)) [[unlikely]] {
    out = *member;
  } else {
    // Plain records over a plain record: no count to take or give back.
    static_cast<_vm_data&>(out) = *member;
  }
  return true;
}

NodeValue CMetaExprGetProp::Search(CScriptContext& context) const {
  const bool linked = context.Linked() && linkedName_.module == context.GetModule();
  const char* name = linked ? linkedName_.text : context.NameText(name_);
  const int32_t number = linked ? linkedName_.number : context.NameId(name_);
  // this.member reads from level 0, as the view `this` would make; no view is needed.
  if (const _UserObject* self = ThisInstance(object_.get(), context)) {
    return NodeValue(self->ReadMember(context.GetModule(), number, name, 0, linked));
  }
  NodeValue object = Evaluate(object_.get(), context);
  if (!IsObjectValue(object)) ThrowError(sstring::ConcatText("call prop to null:", name).c_str());
  // Instances of script classes find members by name number.
  if (const _UserObject* instance = AsInstance(object.o)) {
    return NodeValue(instance->ReadMember(context.GetModule(), number, name, instance->GetLevel(), linked));
  }
  _vm_data out = VmNull();
  return NodeValue(*object.o->GetProp(&out, name));
}

[[gnu::always_inline]] inline bool CMetaExprSetProp::Update(VmDataImpl& member, CScriptContext& context) const {
  // The right operand is a constant or a variable: reading it runs nothing, so the
  // member is still where it was, and plain records need no count.
  _vm_data right;
  if (updateConstant_) {
    right = *updateConstant_;
  } else {
    const int32_t slot = FindLinkedVariable(context, updateVariable_->GetName(), updateVariable_->GetLinkedSlot());
    if (slot < 0) return false;
    right = context.Variables().ValueAt(slot);
  }
  if (member.type == VT_INT && right.type == VT_INT) [[likely]] {
    _vm_data out;
    if (ComputeInt(member.i, right.i, updateOperator_, out)) {
      // Both records are plain: the int goes over the int without a count.
      static_cast<_vm_data&>(member) = out;
      return true;
    }
  }
  if (HoldsReference(member) || HoldsReference(right)) return false;
  const _vm_data left = member;
  member = EvaluateOperator(left, right, updateOperator_);
  return true;
}

[[gnu::always_inline]] inline bool CMetaExprSetProp::UpdateOwn(const _UserObject* self, CScriptContext& context) const {
  // "m = m op y" in a method of the instance's own class: worked out in place.
  if (!update_ || !self || !context.Linked() || linkedName_.module != context.GetModule()) return false;
  VmDataImpl* member = self->MemberOfClass(slot_.owner, slot_.depth, slot_.index, linkedName_.number);
  if (!member) [[unlikely]] member = self->LinkedMember(context.GetModule(), linkedName_.number);
  return member && Update(*member, context);
}

NodeValue CMetaExprSetProp::Execute(CScriptContext& context) const {
  // The link pass saw `this` as the object of an update: the running method's instance.
  if (UpdateOwn(RunningInstance(context), context)) [[likely]] return NullValue();
  return Store(context);
}

void CMetaExprSetProp::RunInMethod(const _UserObject& self, CScriptContext& context) const {
  // The run is linked; the module may still be another's.
  bool atPlace;
  if (update_ && linkedName_.module == context.GetModule() && UpdateSelf(self, context, atPlace)) [[likely]] return;
  Store(context);
}

VmDataImpl* CMetaExprSetProp::UpdateSelf(const _UserObject& self, CScriptContext& context, bool& atPlace) const {
  VmDataImpl* member = self.MemberOfClass(slot_.owner, slot_.depth, slot_.index, linkedName_.number);
  atPlace = member != nullptr;
  if (!member) [[unlikely]] member = self.LinkedMember(context.GetModule(), linkedName_.number);
  return member && Update(*member, context) ? member : nullptr;
}

bool CMetaExprSetProp::UpdatesWhatReads(const CMetaExprGetProp& read) const {
  const MemberSlot& other = read.GetMemberSlot();
  return slot_.owner && other.owner == slot_.owner && other.depth == slot_.depth && other.index == slot_.index &&
         read.LinkedNumber() == linkedName_.number && read.LinkedModule() == linkedName_.module;
}

NodeValue CMetaExprSetProp::Store(CScriptContext& context) const {
  const bool linked = context.Linked() && linkedName_.module == context.GetModule();
  const char* name = linked ? linkedName_.text : context.NameText(name_);
  const int32_t number = linked ? linkedName_.number : context.NameId(name_);
  if (_UserObject* self = ThisInstance(object_.get(), context)) {
    NodeValue value = Evaluate(value_.get(), context);
    // Asked again: the value may have run code that changed what `this` reaches.
    VmDataImpl* member = linked ? self->MemberOfClass(slot_.owner, slot_.depth, slot_.index, number) : nullptr;
    if (member) {
      *member = value;
    } else {
      self->WriteMember(context.GetModule(), number, name, 0, linked, value);
    }
    return NullValue();
  }
  NodeValue object = Evaluate(object_.get(), context);
  if (!IsObjectValue(object)) ThrowError("call to null");
  NodeValue value = Evaluate(value_.get(), context);
  if (_UserObject* instance = AsInstance(object.o)) {
    instance->WriteMember(context.GetModule(), number, name, instance->GetLevel(), linked, value);
    return NullValue();
  }
  object.o->SetProp(name, value);
  return NullValue();
}

void CMetaExprSetProp::LinkUpdate() {
  update_ = nullptr;
  updateConstant_ = nullptr;
  updateVariable_ = nullptr;
  if (!value_ || value_->GetMetaType() != MT_EXPR_COMPUTE || !IsThisLiteral(object_.get())) return;
  const auto* compute = static_cast<const CMetaExprCompute*>(value_.get());
  // "&&" and "||" decide for themselves whether their right operand runs.
  if (compute->GetOperator() == OP_AND || compute->GetOperator() == OP_OR) return;
  const CMetaExpr* left = compute->GetLeft();
  const CMetaExpr* right = compute->GetRight();
  if (!left || left->GetMetaType() != MT_EXPR_GET_PROP || !right) return;
  const auto* read = static_cast<const CMetaExprGetProp*>(left);
  if (read->GetName() != name_ || !IsThisLiteral(read->GetObject())) return;
  // A literal without a cached constant (null) is no variable either: it runs as written.
  if (right->GetReach() == Reach::kVariable) {
    updateVariable_ = static_cast<const CMetaExprLocalVar*>(right);
  } else if (!(updateConstant_ = compute->GetRightConstant())) {
    return;
  }
  updateOperator_ = compute->GetOperator();
  update_ = compute;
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
