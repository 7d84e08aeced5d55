// Reading and writing properties of objects and elements of collections.
#pragma once

#include <memory>

#include "script/runtime/meta_object.h"

class _UserObject;

// The steps of reading and writing a property once its object is evaluated, shared by
// the nodes and the executable form. name is the property's name number, text its text.
// this.member reads and writes from level 0, as the view `this` would make.
NodeValue ReadOwnMember(CScriptContext& context, const _UserObject& self, int32_t name, const char* text);
void WriteOwnMember(CScriptContext& context, _UserObject& self, int32_t name, const char* text,
                    const _vm_data& value);
// Throws "call prop to null:" + text when object is not a non-null object.
NodeValue ReadProperty(CScriptContext& context, const _vm_data& object, int32_t name, const char* text);
// Throws "call to null" when object is not a non-null object; the value is evaluated after.
void CheckPropertyObject(const _vm_data& object);
void WriteProperty(CScriptContext& context, const _vm_data& object, int32_t name, const char* text,
                   const _vm_data& value);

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

 private:
  std::unique_ptr<CMetaExpr> object_;
  int32_t name_ = -1;
};

class CMetaExprSetProp final : public CMetaExpr {
 public:
  int32_t GetMetaType() const override { return MT_EXPR_SET_PROP; }
  void Unserialize(mo_stream& stream) override;
  void Serialize(mo_stream& stream) const override;
  // Gives null.
  NodeValue Execute(CScriptContext& context) const override;

  const CMetaExpr* GetObject() const { return object_.get(); }
  void SetObject(std::unique_ptr<CMetaExpr> object) {
    object_ = std::move(object);
    NoteAppend();
  }
  int32_t GetName() const { return name_; }
  void SetName(int32_t name) {
    name_ = name;
    NoteAppend();
  }
  const CMetaExpr* GetValue() const { return value_.get(); }
  void SetValue(std::unique_ptr<CMetaExpr> value) {
    value_ = std::move(value);
    NoteAppend();
  }
  // The count of operands appended when the value is "o.m + a + b ..." on the member
  // itself (of `this`, or of the object a variable holds), else 0.
  int32_t AppendedCount() const { return appended_; }

 private:
  void NoteAppend();
  // The value to store in the member of instance (from firstLevel on): its string with the
  // operands' texts after it when it holds one (TextAppend), else the value worked out.
  NodeValue Appended(CScriptContext& context, const _UserObject& instance, int32_t firstLevel) const;

  std::unique_ptr<CMetaExpr> object_;
  int32_t name_ = -1;
  std::unique_ptr<CMetaExpr> value_;
  int32_t appended_ = 0;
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
  void SetCollection(std::unique_ptr<CMetaExpr> collection) {
    collection_ = std::move(collection);
    NoteAppend();
  }
  const CMetaExpr* GetIndex() const { return index_.get(); }
  void SetIndex(std::unique_ptr<CMetaExpr> index) {
    index_ = std::move(index);
    NoteAppend();
  }
  const CMetaExpr* GetValue() const { return value_.get(); }
  void SetValue(std::unique_ptr<CMetaExpr> value) {
    value_ = std::move(value);
    NoteAppend();
  }
  // The count of operands appended when the value is "c[i] + a + b ..." on the element
  // itself, c and i read without any effect, else 0.
  int32_t AppendedCount() const { return appended_; }

 private:
  void NoteAppend();

  std::unique_ptr<CMetaExpr> collection_;
  std::unique_ptr<CMetaExpr> index_;
  std::unique_ptr<CMetaExpr> value_;
  int32_t appended_ = 0;
};

// The collection a value is, or null.
inline IScriptCollection* CollectionOf(const _vm_data& value) {
  return value.type == VT_OBJECT && value.o ? ContractOf<IScriptCollection>(value.o) : nullptr;
}
// An element of a collection value; throws "ArrayGet for non collection object" for
// any other value.
NodeValue GetElement(const _vm_data& collection, const _vm_data& index);
// The collection a value is, for storing an element; throws "ArraySet for non
// collection object" for any other value.
IScriptCollection* CollectionForSet(const _vm_data& collection);
