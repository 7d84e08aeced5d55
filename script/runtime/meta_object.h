// The base of every node of a compiled tree, and the metatype of each node class.
// A tree is only read while it runs, so one module may run on many threads.
#pragma once

#include <cstdint>

#include "common/vm_data.h"
#include "script/runtime/node_value.h"

class CScriptContext;
class mo_stream;

// Written before each node in a compiled image; 0 is an absent node, 20 is unused.
enum MetaType : int32_t {
  MT_NONE = 0,
  MT_MODULE = 1,
  MT_CLASS = 2,
  MT_FUNCTION = 3,
  MT_FRAME = 4,
  MT_VAR = 5,
  MT_IF = 6,
  MT_ELSE = 7,
  MT_FOR = 8,
  MT_WHILE = 9,
  MT_EACH = 10,
  MT_TRY = 11,
  MT_SELECT = 12,
  MT_CASE = 13,
  MT_BREAK = 14,
  MT_CONTINUE = 15,
  MT_THROW = 16,
  MT_RETURN = 17,
  MT_USING = 18,
  MT_EXPR_HALT = 19,
  MT_EXPR_LITERAL = 21,
  MT_EXPR_STRING = 22,
  MT_EXPR_LOCAL_VAR = 23,
  MT_EXPR_OBJECT_CALL = 24,
  MT_EXPR_MODULE_CALL = 25,
  MT_EXPR_CALL = 26,
  MT_EXPR_COMPARE = 27,
  MT_EXPR_COMPUTE = 28,
  MT_EXPR_ASSIGN_LOCAL = 29,
  MT_EXPR_SET_PROP = 30,
  MT_EXPR_GET_PROP = 31,
  MT_EXPR_ARRAY_SET = 32,
  MT_EXPR_ARRAY_GET = 33,
  MT_EXPR_QUESTION = 34,
  MT_EXPR_CAST = 35,
  MT_COUNT = 36,
};

class CMetaObject {
 public:
  CMetaObject() = default;
  CMetaObject(const CMetaObject&) = delete;
  CMetaObject& operator=(const CMetaObject&) = delete;
  virtual ~CMetaObject() = default;  // also deletes every child the node owns

  virtual int32_t GetMetaType() const { return MT_NONE; }
  // A node without fields of its own reads and writes nothing after its metatype.
  virtual void Unserialize(mo_stream&) {}
  virtual void Serialize(mo_stream&) const {}
  // The value belongs to the caller; statements give null.
  virtual NodeValue Execute(CScriptContext& context) const = 0;
};

// The base of every expression node; fields that hold an expression use this type.
class CMetaExpr : public CMetaObject {
 public:
  // How Evaluate (evaluate.h) reaches the node: constants and variable reads are
  // read there without a virtual call, everything else through Execute. A condition
  // that is a comparison is tested without making its value (TestCondition).
  enum class Reach : uint8_t { kExecute, kLiteral, kVariable, kCompare, kText, kCompute };
  Reach GetReach() const { return reach_; }

 protected:
  explicit CMetaExpr(Reach reach = Reach::kExecute) : reach_(reach) {}

 private:
  Reach reach_;
};

// Where the executable form found a variable that the running function itself
// declared before the read: its frame, counted outwards from the innermost one, and its
// place among that frame's variables. A name the function has not declared by then is
// searched by name (kByName) through every frame.
struct VariablePlace {
  static constexpr int32_t kByName = -1;
  // In the innermost frame, checked once where the code that reads it was entered (a
  // call names its parameters itself; a loop checks the variables declared before it)
  // rather than at each access.
  static constexpr int32_t kEntered = -2;
  // The same in the frame below the innermost one.
  static constexpr int32_t kEnteredBelow = -3;
  int32_t depth = kByName;
  int32_t position = 0;
  int32_t name = 0;  // the name number (CMetaModule::NameId)
};

// Creates a node of a metatype in its initial state; null for 0, 20 and types not built here.
using MetaFactory = CMetaObject* (*)();
extern const MetaFactory MetaFactoryTable[MT_COUNT];
CMetaObject* CreateMetaObject(int32_t metatype);

// The value statements give.
inline NodeValue NullValue() { return NodeValue(VmNull()); }

// Optional children (a for's parts, a missing value) count as null when absent.
inline NodeValue ExecuteOrNull(const CMetaObject* node, CScriptContext& context) {
  return node ? node->Execute(context) : NullValue();
}
