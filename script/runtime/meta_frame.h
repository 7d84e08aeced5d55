// A block of statements: runs them in a frame of its own.
#pragma once

#include <memory>
#include <vector>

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
  // Execute for the statements and functions that own a block, which drop its value;
  // RunBlock in evaluate.h goes straight to RunWithoutFrame when it can.
  void RunBlock(CScriptContext& context) const { Run(context, nullptr); }
  // A block without declarations holds nothing, and runs without a frame of its own
  // when there is a frame below it: that frame would only repeat the method context
  // of the one below, so the call stack reads the same. The outermost frame is
  // always pushed.
  bool Declares() const { return declares_; }
  // Inline in evaluate.h: loop bodies and branches run through it.
  inline void RunWithoutFrame(CScriptContext& context) const;

  // Absent entries stand for empty statements and are passed over.
  const OwnedNodeList<CMetaObject>& GetStatements() const { return statements_; }

  void AddStatement(std::unique_ptr<CMetaObject> statement) { Append(statement.release()); }

 private:
  void Append(CMetaObject* statement);
  void Run(CScriptContext& context, const _vm_data* bound) const;
  void RunStatements(CScriptContext& context, ScriptFrame* frame, const _vm_data* bound) const;

  OwnedNodeList<CMetaObject> statements_;
  bool declares_ = false;
};
