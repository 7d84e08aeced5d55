// Statements that guard a block: try with its catch block, and using, which
// calls "delete" on its object however the block ends.
#pragma once

#include <memory>

#include "script/runtime/meta_frame.h"
#include "script/runtime/meta_object.h"

class CMetaTry final : public CMetaObject {
 public:
  int32_t GetMetaType() const override { return MT_TRY; }
  void Unserialize(mo_stream& stream) override;
  void Serialize(mo_stream& stream) const override;
  // Turns a throw and every error of the guarded block into the catch block's
  // first declaration; other signals pass on.
  NodeValue Execute(CScriptContext& context) const override;

  const CMetaFrame* GetBlock() const { return block_.get(); }
  void SetBlock(std::unique_ptr<CMetaFrame> block) { block_ = std::move(block); }
  const CMetaFrame* GetCatchBlock() const { return catchBlock_.get(); }
  void SetCatchBlock(std::unique_ptr<CMetaFrame> block) { catchBlock_ = std::move(block); }
  // Kept for the compiled form; the catch block's first declaration does the binding.
  int32_t GetName() const { return name_; }
  void SetName(int32_t name) { name_ = name; }

 private:
  std::unique_ptr<CMetaFrame> block_;
  std::unique_ptr<CMetaFrame> catchBlock_;
  int32_t name_ = -1;
};

// Runs a try statement's guarded block through run; true when it threw or raised a
// throw, with what the catch block receives in caught. Other flows pass on.
using GuardedRun = void (*)(const void* block, CScriptContext& context);
bool RunGuarded(GuardedRun run, const void* block, CScriptContext& context, NodeValue& caught);

class CMetaUsing final : public CMetaObject {
 public:
  int32_t GetMetaType() const override { return MT_USING; }
  void Unserialize(mo_stream& stream) override;
  void Serialize(mo_stream& stream) const override;
  // Gives the result of "delete", null when the value is no object.
  NodeValue Execute(CScriptContext& context) const override;

  const CMetaExpr* GetExpression() const { return expression_.get(); }
  void SetExpression(std::unique_ptr<CMetaExpr> expression) { expression_ = std::move(expression); }
  const CMetaFrame* GetBlock() const { return block_.get(); }
  void SetBlock(std::unique_ptr<CMetaFrame> block) { block_ = std::move(block); }

 private:
  std::unique_ptr<CMetaExpr> expression_;
  std::unique_ptr<CMetaFrame> block_;
};
