// A block of statements: runs them in a frame of its own.
#pragma once

#include <memory>

#include "script/runtime/inline_list.h"
#include "script/runtime/meta_object.h"

class ScriptFrame;

class CMetaFrame final : public CMetaObject {
 public:
  int32_t GetMetaType() const override { return MT_FRAME; }
  // Statements of any class are taken; absent ones keep their place.
  void Unserialize(mo_stream& stream) override;
  void Serialize(mo_stream& stream) const override;
  // Declarations create their variable before the initialiser runs; gives null.
  NodeValue Execute(CScriptContext& context) const override;
  // As Execute, with the first declaration bound to value instead of run (a catch block).
  NodeValue Invoke(CScriptContext& context, NodeValue value) const;
  // Execute for the statements and functions that own a block, which drop its value.
  void RunBlock(CScriptContext& context) const { Run(context, nullptr); }

  // Absent entries stand for empty statements and are passed over.
  const OwnedNodeList<CMetaObject>& GetStatements() const { return statements_; }
  void AddStatement(std::unique_ptr<CMetaObject> statement) { Append(statement.release()); }

 private:
  void Append(CMetaObject* statement);
  void Run(CScriptContext& context, const _vm_data* bound) const;
  void RunStatements(CScriptContext& context, ScriptFrame* frame, const _vm_data* bound) const;

  OwnedNodeList<CMetaObject> statements_;
  // A block without declarations runs without a frame of its own when there is a
  // frame below it: it would hold nothing and only repeat that frame's method
  // context, so the call stack reads the same. The outermost frame is always there.
  bool declares_ = false;
};
