// Branching statements: if with its else part, and select with its cases.
#pragma once

#include <memory>

#include "script/runtime/inline_list.h"
#include "script/runtime/meta_frame.h"
#include "script/runtime/meta_object.h"

class CMetaReturn;

// The else part shared by if and select: a single block, run when no condition or case was taken.
class CMetaElse final : public CMetaObject {
 public:
  int32_t GetMetaType() const override { return MT_ELSE; }
  void Unserialize(mo_stream& stream) override;
  void Serialize(mo_stream& stream) const override;
  // Gives the block's value.
  NodeValue Execute(CScriptContext& context) const override;

  const CMetaFrame* GetBlock() const { return block_.get(); }
  // Takes ownership of the block and frees any block held before.
  void SetBlock(std::unique_ptr<CMetaFrame> block) { block_ = std::move(block); }

 private:
  std::unique_ptr<CMetaFrame> block_;
};

// Owns its condition, then-block and optional else part; each setter takes ownership and frees
// what the field held.
class CMetaIf final : public CMetaObject {
 public:
  int32_t GetMetaType() const override { return MT_IF; }
  void Unserialize(mo_stream& stream) override;
  void Serialize(mo_stream& stream) const override;
  // Runs the then-block when the condition holds, else the else part if any; the result is always
  // null.
  NodeValue Execute(CScriptContext& context) const override;

  const CMetaExpr* GetCondition() const { return condition_.get(); }
  void SetCondition(std::unique_ptr<CMetaExpr> condition) { condition_ = std::move(condition); }
  const CMetaFrame* GetThenBlock() const { return then_.get(); }
  void SetThenBlock(std::unique_ptr<CMetaFrame> block) { then_ = std::move(block); }
  // May be absent.
  const CMetaElse* GetElse() const { return else_.get(); }
  void SetElse(std::unique_ptr<CMetaElse> elsePart) { else_ = std::move(elsePart); }

 private:
  std::unique_ptr<CMetaExpr> condition_;
  // Run through RunBlock, not through its own Execute.
  std::unique_ptr<CMetaFrame> then_;
  std::unique_ptr<CMetaElse> else_;
};

// One arm of a select: a value compared with the subject and the block run when they are equal.
class CMetaCase final : public CMetaObject {
 public:
  int32_t GetMetaType() const override { return MT_CASE; }
  void Unserialize(mo_stream& stream) override;
  void Serialize(mo_stream& stream) const override;
  // Cases run through their select.
  NodeValue Execute(CScriptContext&) const override { return NullValue(); }

  const CMetaExpr* GetValue() const { return value_.get(); }
  void SetValue(std::unique_ptr<CMetaExpr> value) { value_ = std::move(value); }
  const CMetaFrame* GetBlock() const { return block_.get(); }
  void SetBlock(std::unique_ptr<CMetaFrame> block) { block_ = std::move(block); }

 private:
  // Evaluated only when every case before it failed to match.
  std::unique_ptr<CMetaExpr> value_;
  std::unique_ptr<CMetaFrame> block_;
};

// The first case whose value "==" the subject runs; there is no fall-through.
class CMetaSelect final : public CMetaObject {
 public:
  int32_t GetMetaType() const override { return MT_SELECT; }
  void Unserialize(mo_stream& stream) override;
  void Serialize(mo_stream& stream) const override;
  // Gives the value of the block that ran.
  NodeValue Execute(CScriptContext& context) const override;

  const CMetaExpr* GetSubject() const { return subject_.get(); }
  void SetSubject(std::unique_ptr<CMetaExpr> subject) { subject_ = std::move(subject); }
  // Absent entries are passed over.
  const OwnedNodeList<CMetaCase>& GetCases() const { return cases_; }
  // Hands ownership to cases_ and appends at the end, so cases are tried in the order they were
  // added.
  void AddCase(std::unique_ptr<CMetaCase> entry) { cases_.Append(entry.release()); }
  // May be absent.
  const CMetaElse* GetElse() const { return else_.get(); }
  void SetElse(std::unique_ptr<CMetaElse> elsePart) { else_ = std::move(elsePart); }

 private:
  // Evaluated once per Execute, before any case value.
  std::unique_ptr<CMetaExpr> subject_;
  OwnedNodeList<CMetaCase> cases_;
  // Runs only when no case matched.
  std::unique_ptr<CMetaElse> else_;
};
