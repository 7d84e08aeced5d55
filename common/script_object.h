// The script object interfaces and the value record that every library speaks.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include "common/always_inline.h"
#include "common/visibility.h"

class IScriptObject;
class IScriptString;

// Value type codes.
enum VmType : int32_t {
  VT_NONE = 0,
  VT_CHAR = 1,
  VT_BOOL = 2,
  VT_INT = 3,
  VT_LONG = 4,
  VT_DOUBLE = 5,
  VT_OBJECT = 6,
  VT_STRING = 7,
};

// The 16-byte value record: type, four zero bytes, eight bytes of payload.
// It carries no reference of its own; VmDataImpl is the owning form.
struct _vm_data {
  int32_t type;
  int32_t reserved;
  union {
    int8_t c;
    bool b;
    int32_t i;
    int64_t l;
    double d;
    IScriptObject* o;
    IScriptString* s;
    uint64_t raw;
  };
};
static_assert(sizeof(_vm_data) == 16, "the value record is exactly 16 bytes");

// Always inline: hot code makes records everywhere, and a large unit may otherwise call out for one.
VY_ALWAYS_INLINE inline _vm_data MakeVm(int32_t type, uint64_t raw = 0) {
  _vm_data v;
  v.type = type;
  v.reserved = 0;
  v.raw = raw;
  return v;
}
VY_ALWAYS_INLINE inline _vm_data VmInt(int32_t i) { _vm_data v = MakeVm(VT_INT); v.i = i; return v; }
VY_ALWAYS_INLINE inline _vm_data VmLong(int64_t l) { _vm_data v = MakeVm(VT_LONG); v.l = l; return v; }
VY_ALWAYS_INLINE inline _vm_data VmDouble(double d) { _vm_data v = MakeVm(VT_DOUBLE); v.d = d; return v; }
VY_ALWAYS_INLINE inline _vm_data VmBool(bool b) { _vm_data v = MakeVm(VT_BOOL); v.b = b; return v; }
VY_ALWAYS_INLINE inline _vm_data VmChar(int8_t c) { _vm_data v = MakeVm(VT_CHAR); v.c = c; return v; }
VY_ALWAYS_INLINE inline _vm_data VmObject(IScriptObject* o) { _vm_data v = MakeVm(VT_OBJECT); v.o = o; return v; }
VY_ALWAYS_INLINE inline _vm_data VmString(IScriptString* s) { _vm_data v = MakeVm(VT_STRING); v.s = s; return v; }
VY_ALWAYS_INLINE inline _vm_data VmNull() { return MakeVm(VT_OBJECT); }
// A bool record is true for any non-zero first byte; reading the bool member
// is undefined for stored bytes other than 0 and 1 (records loaded from a file).
inline bool VmBoolOf(const _vm_data& v) {
  uint8_t first;
  std::memcpy(&first, &v.raw, 1);
  return first != 0;
}

// The kinds of class interface an object can be asked for (IScriptObject::QueryContract).
// A kind names what the object is, whatever type name it reports: a script class may call
// itself "Statement". Asking costs one call, where a dynamic_cast between libraries
// compares type names.
enum ContractKind : int32_t {
  CK_COLLECTION = 1,
  CK_ENUMABLE,
  CK_HELPER,
  CK_TIME,
  CK_DATE,
  CK_DATETIME,
  CK_MEMORY_STREAM,
  CK_ARRAY,
  CK_MAP,
  CK_NODE,
  CK_STRING,
  CK_CONNECTION,
  CK_STATEMENT,
  CK_METHODS,  // not the object itself: its class's method table (IScriptMethods)
};

// Operation order is part of every cross-library contract.
class VY_SHARED IScriptUnknown {
 public:
  virtual int32_t AddRef() = 0;
  virtual int32_t Release() = 0;
  virtual int32_t Unref() = 0;
  virtual const char* GetTypeName() = 0;
  virtual int32_t IsObject() = 0;
  virtual int32_t IsUserObject() = 0;
  virtual int32_t IsCollection() = 0;
  virtual int32_t IsEnumable() = 0;

 protected:
  ~IScriptUnknown() = default;
};

class VY_SHARED IScriptObject : public IScriptUnknown {
 public:
  virtual _vm_data* GetProp(_vm_data* out, const char* name) = 0;
  virtual void SetProp(const char* name, _vm_data value) = 0;
  virtual _vm_data* Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) = 0;
  virtual IScriptString* ToString() = 0;
  virtual int32_t CanOperate(int32_t op) = 0;
  virtual int32_t GetMemberVarCount() = 0;
  virtual IScriptString* GetMemberVar(int32_t index) = 0;
  virtual int32_t GetMemberFunctionCount() = 0;
  virtual IScriptString* GetMemberFunction(int32_t index) = 0;
  virtual _vm_data* Operate(_vm_data* out, int32_t op, _vm_data other) = 0;
  // The object as the interface of that kind (a ContractKind), or null when it is not one.
  virtual void* QueryContract(int32_t kind) = 0;
  // Element access in one call, asked of any object so that an element costs no contract
  // query: only a collection answers. The stored record the key addresses, found without
  // any effect, for the caller to copy at once (it lasts until the collection changes);
  // null, with nothing done, when the object is no collection or finding the element
  // could fail or would need a text form: the caller then asks GetArrayProp.
  virtual const _vm_data* PeekElement(_vm_data key) = 0;
  // The stored record the key addresses when it holds no reference, found as PeekElement
  // finds it, for the caller to read or to overwrite at once with a record that holds
  // none either, so nothing is released; null, with nothing done, in any other case: the
  // caller then asks SetArrayProp.
  virtual _vm_data* PlainElement(_vm_data key) = 0;
  // As PeekElement for the key whose text form is the size bytes at text, which need not
  // end in a zero byte; null, with nothing done, when the object does not find elements
  // by their keys' text: the caller then makes the key a string.
  virtual const _vm_data* PeekTextElement(const char* text, int32_t size) = 0;
  // As SetArrayProp for a key whose text form is the size bytes at text; false, with
  // nothing done, when the object does not find elements by their keys' text.
  virtual bool StoreTextElement(const char* text, int32_t size, _vm_data value) = 0;

  // PeekElement without a call for an int key inside the object's row.
  VY_ALWAYS_INLINE const _vm_data* ElementAt(_vm_data key) {
    if (key.type == VT_INT && static_cast<uint32_t>(key.i) < rowCount_) [[likely]] return rowFirst_ + key.i;
    return PeekElement(key);
  }
  // The record an int key inside the object's row addresses, for the caller to store into
  // at once as SetArrayProp stores (the new value held first, the old one released last);
  // null for any other key, with nothing done.
  VY_ALWAYS_INLINE _vm_data* RowElementAt(_vm_data key) {
    return key.type == VT_INT && static_cast<uint32_t>(key.i) < rowCount_ ? rowFirst_ + key.i : nullptr;
  }
  // The record at place of the object's row, or null past its end.
  VY_ALWAYS_INLINE const _vm_data* RowRecord(uint32_t place) const {
    return place < rowCount_ ? rowFirst_ + place : nullptr;
  }
  // The count of the object's row, which is its "Count" when it is a row list.
  VY_ALWAYS_INLINE uint32_t RowCount() const { return rowCount_; }
  // True for a made list whose elements are all its row: its property "Count" is the
  // row's count, and its method "Add" adds each argument in order as
  // IScriptCollection::Add does, runs no script code and gives the list itself. A call
  // site then reaches both without the class's method table.
  VY_ALWAYS_INLINE bool IsRowList() const { return rowList_; }
  // PlainElement without a call for an int key inside the object's row.
  VY_ALWAYS_INLINE _vm_data* PlainElementAt(_vm_data key) {
    if (key.type == VT_INT && static_cast<uint32_t>(key.i) < rowCount_) [[likely]] {
      _vm_data* element = rowFirst_ + key.i;
      return (element->type == VT_OBJECT || element->type == VT_STRING) && element->raw ? nullptr : element;
    }
    return PlainElement(key);
  }

 protected:
  ~IScriptObject() = default;
  // A list that keeps its elements one after another (an array) shows them as its row:
  // int key i below count finds first[i], the record PeekElement would find. The list
  // sets its row again whenever its elements move or their count changes, before any
  // other code can run (before a removed element is released), so the row is never
  // stale when a script reads it. Any other object keeps the row empty.
  void SetRow(_vm_data* first, uint32_t count) {
    rowFirst_ = first;
    rowCount_ = count;
  }
  // Set once, by the constructor of a list that is what IsRowList says; the list must be
  // an IScriptCollection (RowListOf).
  void ShowRowList() { rowList_ = true; }

 private:
  _vm_data* rowFirst_ = nullptr;
  uint32_t rowCount_ = 0;
  bool rowList_ = false;  // in the padding after the count: no object grows
};

// The object as the class interface, or null: Interface names its kind in kContract.
template <class Interface>
Interface* ContractOf(IScriptObject* object) {
  return object ? static_cast<Interface*>(object->QueryContract(Interface::kContract)) : nullptr;
}

class VY_SHARED IScriptCollection : public IScriptObject {
 public:
  static constexpr int32_t kContract = CK_COLLECTION;
  virtual _vm_data* GetArrayProp(_vm_data* out, _vm_data key) = 0;
  virtual void SetArrayProp(_vm_data key, _vm_data value) = 0;
  virtual int32_t GetCount() = 0;
  virtual void Clear() = 0;
  virtual void Add(_vm_data value) = 0;
  virtual void Remove(_vm_data key) = 0;

 protected:
  ~IScriptCollection() = default;
};

// The object as the collection whose Add its "Add" method is (IsRowList), or null.
VY_ALWAYS_INLINE inline IScriptCollection* RowListOf(IScriptObject* object) {
  return object->IsRowList() ? static_cast<IScriptCollection*>(object) : nullptr;
}

class VY_SHARED IScriptEnumable : public IScriptCollection {
 public:
  static constexpr int32_t kContract = CK_ENUMABLE;
  virtual _vm_data* Iterator(_vm_data* out) = 0;
  virtual _vm_data* NextIterator(_vm_data* out, _vm_data iterator) = 0;
  virtual _vm_data* Each(_vm_data* out, _vm_data iterator) = 0;
  virtual bool IsEnd(_vm_data iterator) = 0;
  virtual void RemoveIterator(_vm_data iterator) = 0;
  // The iterator at a place of the walk row the collection showed when it made
  // iterator (the row's count: the end), for a walk that read the row and goes on by
  // calls; the iterator given may be moved there and given back.
  virtual _vm_data* WalkPlace(_vm_data* out, _vm_data iterator, uint32_t place) = 0;

  // A walk without calls: the records a walk from a new iterator visits, in its order,
  // which the collection may show when it makes the iterator. The row stands while the
  // collection shows it; it lives at least as long as the iterators made with it, so a
  // row shown later is never one a walk still holds.
  struct WalkRow {
    const _vm_data* const* first;
    uint32_t count;
  };
  // Null: the walk asks the iterator.
  const WalkRow* ShownWalkRow() const { return walkRow_.load(std::memory_order_acquire); }
  bool ShowsWalkRow(const WalkRow* row) const { return walkRow_.load(std::memory_order_relaxed) == row; }
  // True for a list whose walk is its element row (IScriptObject::RowRecord): making an
  // iterator has no effect, and the walk visits the records at places 0, 1, ... until
  // a place at or past the row's count as it stands when that place is reached.
  bool WalksElementRow() const { return walksElementRow_; }

 protected:
  ~IScriptEnumable() = default;
  // Walks on several threads may show the same row at once. Any change to which
  // records a walk visits, their order or where they are kept shows null first, before
  // any code can run that may see it: every walk on a row goes on by calls from there.
  void ShowWalkRow(const WalkRow* row) { walkRow_.store(row, std::memory_order_release); }
  // Set once, by the constructor of a list that walks as WalksElementRow says.
  void WalkElementRow() { walksElementRow_ = true; }

 private:
  std::atomic<const WalkRow*> walkRow_{nullptr};
  bool walksElementRow_ = false;
};

class VY_SHARED IScriptString : public IScriptUnknown {
 public:
  virtual const char* c_str() = 0;
  virtual void Assign(const char* text) = 0;
  virtual char* Alloc(int32_t n) = 0;

 protected:
  ~IScriptString() = default;
};

class VY_SHARED IScriptException : public IScriptObject {
 public:
  virtual int32_t GetCode() = 0;
  virtual const char* GetDescription() = 0;

 protected:
  ~IScriptException() = default;
};

// Operator codes shared by the engine and every object's operator operation.
enum ScriptOperator : int32_t {
  OP_ADD = 1, OP_SUB, OP_MUL, OP_DIV, OP_MOD, OP_BITAND, OP_BITOR, OP_BITNOT, OP_XOR,
  OP_AND, OP_OR, OP_NOT, OP_INC, OP_DEC, OP_SHL, OP_SHR, OP_LT, OP_LE, OP_GT, OP_GE,
  OP_EQ, OP_NE, OP_ASSIGN,
};
