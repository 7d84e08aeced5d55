// Loop statements: for, while and do ... when, and each over an enumerable object.
// Each catches break and continue from its body; other signals pass on.
#pragma once

#include <memory>

#include "script/runtime/meta_frame.h"
#include "script/runtime/meta_object.h"
#include "script/runtime/run_time_limit.h"
#include "script/runtime/script_context.h"
#include "script/runtime/script_frame.h"

class CMetaFor final : public CMetaObject {
 public:
  int32_t GetMetaType() const override { return MT_FOR; }
  void Unserialize(mo_stream& stream) override;
  void Serialize(mo_stream& stream) const override;
  // An absent condition counts as true; continue runs the step, break skips it.
  NodeValue Execute(CScriptContext& context) const override;

  // The three parts may be absent.
  const CMetaExpr* GetInitializer() const { return initializer_.get(); }
  void SetInitializer(std::unique_ptr<CMetaExpr> initializer) { initializer_ = std::move(initializer); }
  const CMetaExpr* GetCondition() const { return condition_.get(); }
  void SetCondition(std::unique_ptr<CMetaExpr> condition) { condition_ = std::move(condition); }
  const CMetaExpr* GetStep() const { return step_.get(); }
  void SetStep(std::unique_ptr<CMetaExpr> step) { step_ = std::move(step); }
  const CMetaFrame* GetBody() const { return body_.get(); }
  void SetBody(std::unique_ptr<CMetaFrame> body) { body_ = std::move(body); }

 private:
  std::unique_ptr<CMetaExpr> initializer_;
  std::unique_ptr<CMetaExpr> condition_;
  std::unique_ptr<CMetaExpr> step_;
  std::unique_ptr<CMetaFrame> body_;
};

// while, or do ... when with the post-test flag: continue there skips the condition.
class CMetaWhile final : public CMetaObject {
 public:
  int32_t GetMetaType() const override { return MT_WHILE; }
  void Unserialize(mo_stream& stream) override;
  void Serialize(mo_stream& stream) const override;
  NodeValue Execute(CScriptContext& context) const override;

  bool IsPostTest() const { return postTest_; }
  void SetPostTest(bool postTest) { postTest_ = postTest; }
  const CMetaExpr* GetCondition() const { return condition_.get(); }
  void SetCondition(std::unique_ptr<CMetaExpr> condition) { condition_ = std::move(condition); }
  const CMetaFrame* GetBody() const { return body_.get(); }
  void SetBody(std::unique_ptr<CMetaFrame> body) { body_ = std::move(body); }

 private:
  bool postTest_ = false;
  std::unique_ptr<CMetaExpr> condition_;
  std::unique_ptr<CMetaFrame> body_;
};

// Each element is bound to the loop variable in a frame of its own.
// The enumerable an `each` walks; fails "each on unenumable object" for any other value.
IScriptEnumable* EnumableToWalk(const _vm_data& value);

// The walk of an `each` on both forms: each element is bound to name in a frame of each
// turn's own, and turn() runs the body and says whether the loop ends. The iterator is
// asked again each turn, so a collection changed by the body walks as it now stands.
// One frame serves every turn: it is emptied where the turn's own frame would leave,
// after the step to the next element, so releases run at the same points.
// A collection that shows a walk row is walked on it without calls while the row
// stands; the iterator takes over at the place reached as soon as the row falls, at
// the point where the walk by calls would have moved it on.
// A list that walks its element row: each turn reads the record at its place afresh,
// so elements the body adds or removes move the walk as the iterator's index would.
template <class Turn>
void WalkElementRow(CScriptContext& context, const IScriptEnumable& items, int32_t name, Turn turn) {
  ScriptFrame frame(context);
  for (uint32_t place = 0;; ++place) {
    const _vm_data* record = items.RowRecord(place);
    if (!record) return;
    RunTimeLimit::Turn();
    bool ends;
    {
      NodeValue element(*record);
      context.Variables().Push(name, element);
      ends = turn();
    }
    frame.Empty();
    if (ends) return;
  }
}

template <class Turn>
void WalkEach(CScriptContext& context, const _vm_data& value, int32_t name, Turn turn) {
  IScriptEnumable* items = EnumableToWalk(value);
  if (items->WalksElementRow()) return WalkElementRow(context, *items, name, turn);
  _vm_data out = VmNull();
  NodeValue it(*items->Iterator(&out));
  ScriptFrame frame(context);
  if (const IScriptEnumable::WalkRow* row = items->ShownWalkRow()) {
    for (uint32_t place = 0;; ++place) {
      // The row fell while the last turn's frame was emptied.
      if (!items->ShowsWalkRow(row)) [[unlikely]] {
        out = VmNull();
        it = *items->WalkPlace(&out, it, place);
        break;
      }
      if (place >= row->count) return;
      RunTimeLimit::Turn();
      bool ends;
      bool fell;
      {
        NodeValue element(*row->first[place]);
        context.Variables().Push(name, element);
        ends = turn();
        fell = !ends && !items->ShowsWalkRow(row);
        if (fell) [[unlikely]] {
          out = VmNull();
          it = *items->WalkPlace(&out, it, place);
          out = VmNull();
          it = *items->NextIterator(&out, it);
        }
      }
      frame.Empty();
      if (ends) return;
      if (fell) break;
    }
  }
  while (!items->IsEnd(it)) {
    RunTimeLimit::Turn();
    bool ends;
    {
      out = VmNull();
      NodeValue element(*items->Each(&out, it));
      // The emptied frame is the innermost one and holds no variable yet.
      context.Variables().Push(name, element);
      ends = turn();
      if (!ends) {
        out = VmNull();
        it = *items->NextIterator(&out, it);
      }
    }
    frame.Empty();
    if (ends) break;
  }
}

class CMetaEach final : public CMetaObject {
 public:
  int32_t GetMetaType() const override { return MT_EACH; }
  void Unserialize(mo_stream& stream) override;
  void Serialize(mo_stream& stream) const override;
  // An absent collection iterates nothing.
  NodeValue Execute(CScriptContext& context) const override;

  // The loop variable.
  int32_t GetName() const { return name_; }
  void SetName(int32_t name) { name_ = name; }
  const CMetaExpr* GetCollection() const { return collection_.get(); }
  void SetCollection(std::unique_ptr<CMetaExpr> collection) { collection_ = std::move(collection); }
  const CMetaFrame* GetBody() const { return body_.get(); }
  void SetBody(std::unique_ptr<CMetaFrame> body) { body_ = std::move(body); }

 private:
  int32_t name_ = -1;
  std::unique_ptr<CMetaExpr> collection_;
  std::unique_ptr<CMetaFrame> body_;
};
