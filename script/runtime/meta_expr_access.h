// Reading and writing properties of objects and elements of collections.
#pragma once

#include <memory>

#include "script/runtime/meta_object.h"

class CMetaClass;
class CMetaExprCompute;
class CMetaExprLocalVar;
class _UserObject;

// Where this.member lives for an instance of the class whose method holds the node,
// as the link pass found it: the level and the place among its members.
struct MemberSlot {
  const CMetaClass* owner = nullptr;  // null: not linked so
  int32_t depth = 0;
  int32_t index = 0;
};

// True for the literal `this`.
bool IsThisLiteral(const CMetaExpr* node);

class CMetaExprGetProp final : public CMetaExpr {
 public:
  int32_t GetMetaType() const override { return MT_EXPR_GET_PROP; }
  void Unserialize(mo_stream& stream) override;
  void Serialize(mo_stream& stream) const override;
  NodeValue Execute(CScriptContext& context) const override;

  const CMetaExpr* GetObject() const { return object_.get(); }
  void SetObject(std::unique_ptr<CMetaExpr> object) { object_ = std::move(object); }
  // The property.
  int32_t GetName() const { return name_; }
  void SetName(int32_t name) { name_ = name; }
  void LinkName(const LinkedName& linked) { linkedName_ = linked; }
  void LinkSlot(const MemberSlot& slot) { slot_ = slot; }
  // True when the link pass found the place of a member of `this`.
  bool HasLinkedPlace() const { return slot_.owner != nullptr; }
  // For a linked run of a method on self with HasLinkedPlace(): a read of that place of
  // self into out; false, with nothing done, when the run is not of the linked module or
  // the place does not hold the member, and Execute decides.
  bool ReadOwn(const _UserObject& self, CScriptContext& context, NodeValue& out) const;
  // ReadOwn for a run known to be a linked one of LinkedModule().
  bool ReadSelf(const _UserObject& self, NodeValue& out) const;
  const void* LinkedModule() const { return linkedName_.module; }
  const MemberSlot& GetMemberSlot() const { return slot_; }
  int32_t LinkedNumber() const { return linkedName_.number; }

 private:
  // The member at the linked place of self, or null.
  const VmDataImpl* OwnMember(const _UserObject* self, CScriptContext& context) const;
  // Every read but a linked one from a method of the instance's own class.
  [[gnu::noinline]] NodeValue Search(CScriptContext& context) const;

  std::unique_ptr<CMetaExpr> object_;
  int32_t name_ = -1;
  LinkedName linkedName_;
  MemberSlot slot_;
};

class CMetaExprSetProp final : public CMetaExpr {
 public:
  int32_t GetMetaType() const override { return MT_EXPR_SET_PROP; }
  void Unserialize(mo_stream& stream) override;
  void Serialize(mo_stream& stream) const override;
  // Gives null.
  NodeValue Execute(CScriptContext& context) const override;

  const CMetaExpr* GetObject() const { return object_.get(); }
  void SetObject(std::unique_ptr<CMetaExpr> object) { object_ = std::move(object); }
  int32_t GetName() const { return name_; }
  void SetName(int32_t name) { name_ = name; }
  void LinkName(const LinkedName& linked) { linkedName_ = linked; }
  void LinkSlot(const MemberSlot& slot) { slot_ = slot; }
  const CMetaExpr* GetValue() const { return value_.get(); }
  void SetValue(std::unique_ptr<CMetaExpr> value) { value_ = std::move(value); }
  // The link pass notes "m = m op y" on this, with y a constant or a variable, as
  // "m += y" is written: a linked run finds the member once for its read and its store.
  void LinkUpdate();
  // Execute as a statement of a linked run of a method's body, whose instance is self.
  void RunInMethod(const _UserObject& self, CScriptContext& context) const;
  // True when the link pass found "m = m op y" on a member of `this` with a place.
  bool UpdatesSelf() const { return update_ && slot_.owner; }
  const void* LinkedModule() const { return linkedName_.module; }
  // RunInMethod's update in place for a run known to be a linked one of LinkedModule():
  // the member updated, or null, with nothing done, when it is not made so. atPlace
  // tells whether the member was found at its linked place.
  VmDataImpl* UpdateSelf(const _UserObject& self, CScriptContext& context, bool& atPlace) const;
  // True when read reads the member this updates, at the same place.
  bool UpdatesWhatReads(const CMetaExprGetProp& read) const;
  // The update as the link pass decoded it, for the pre-decoded forms: the member's
  // place and name number, the operator, and the right operand (a constant or a variable).
  const MemberSlot& GetMemberSlot() const { return slot_; }
  int32_t LinkedNumber() const { return linkedName_.number; }
  int32_t UpdateOperator() const { return updateOperator_; }
  const _vm_data* UpdateConstant() const { return updateConstant_; }
  const CMetaExprLocalVar* UpdateVariable() const { return updateVariable_; }

 private:
  // The update in place; false when the member or an operand is no plain record, and
  // the assignment runs as written.
  bool Update(VmDataImpl& member, CScriptContext& context) const;
  // The update in place of self's member; false when it is not made so.
  bool UpdateOwn(const _UserObject* self, CScriptContext& context) const;
  // Every store but an update in place.
  [[gnu::noinline]] NodeValue Store(CScriptContext& context) const;

  std::unique_ptr<CMetaExpr> object_;
  int32_t name_ = -1;
  LinkedName linkedName_;
  std::unique_ptr<CMetaExpr> value_;
  const CMetaExprCompute* update_ = nullptr;
  // The update's right operand, decoded by the link pass: a constant or a variable.
  const _vm_data* updateConstant_ = nullptr;
  const CMetaExprLocalVar* updateVariable_ = nullptr;
  int32_t updateOperator_ = 0;
  MemberSlot slot_;
};

class CMetaExprArrayGet final : public CMetaExpr {
 public:
  int32_t GetMetaType() const override { return MT_EXPR_ARRAY_GET; }
  void Unserialize(mo_stream& stream) override;
  void Serialize(mo_stream& stream) const override;
  NodeValue Execute(CScriptContext& context) const override;

  const CMetaExpr* GetCollection() const { return collection_.get(); }
  void SetCollection(std::unique_ptr<CMetaExpr> collection) { collection_ = std::move(collection); }
  const CMetaExpr* GetIndex() const { return index_.get(); }
  void SetIndex(std::unique_ptr<CMetaExpr> index) { index_ = std::move(index); }

 private:
  std::unique_ptr<CMetaExpr> collection_;
  std::unique_ptr<CMetaExpr> index_;
};

class CMetaExprArraySet final : public CMetaExpr {
 public:
  int32_t GetMetaType() const override { return MT_EXPR_ARRAY_SET; }
  void Unserialize(mo_stream& stream) override;
  void Serialize(mo_stream& stream) const override;
  // Gives null.
  NodeValue Execute(CScriptContext& context) const override;

  const CMetaExpr* GetCollection() const { return collection_.get(); }
  void SetCollection(std::unique_ptr<CMetaExpr> collection) { collection_ = std::move(collection); }
  const CMetaExpr* GetIndex() const { return index_.get(); }
  void SetIndex(std::unique_ptr<CMetaExpr> index) { index_ = std::move(index); }
  const CMetaExpr* GetValue() const { return value_.get(); }
  void SetValue(std::unique_ptr<CMetaExpr> value) { value_ = std::move(value); }

 private:
  std::unique_ptr<CMetaExpr> collection_;
  std::unique_ptr<CMetaExpr> index_;
  std::unique_ptr<CMetaExpr> value_;
};
