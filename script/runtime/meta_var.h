// A variable declaration: a block's local, a class member or a function parameter.
#pragma once

#include <memory>

#include "script/runtime/meta_object.h"

class CMetaVar final : public CMetaObject {
 public:
  int32_t GetMetaType() const override { return MT_VAR; }
  void Unserialize(mo_stream& stream) override;
  void Serialize(mo_stream& stream) const override;
  // Declarations run through their owners: the block, the class or the function.
  NodeValue Execute(CScriptContext&) const override { return NullValue(); }

  int32_t GetName() const { return name_; }
  void SetName(int32_t name) { name_ = name; }
  // The initial value of a local or member, the default value of a parameter; may be absent.
  const CMetaExpr* GetInitializer() const { return initializer_.get(); }
  void SetInitializer(std::unique_ptr<CMetaExpr> initializer) { initializer_ = std::move(initializer); }

 private:
  int32_t name_ = -1;
  std::unique_ptr<CMetaExpr> initializer_;
};
