// Statements that leave by a control-flow signal: break, continue, throw and return.
#pragma once

#include <memory>

#include "script/runtime/control_flow.h"
#include "script/runtime/meta_object.h"

class CMetaBreak final : public CMetaObject {
 public:
  int32_t GetMetaType() const override { return MT_BREAK; }
  NodeValue Execute(CScriptContext& context) const override;
};

class CMetaContinue final : public CMetaObject {
 public:
  int32_t GetMetaType() const override { return MT_CONTINUE; }
  NodeValue Execute(CScriptContext& context) const override;
};

// Throw and return carry their value, null when it is absent, and raise it as their flow.
class CMetaValueJump : public CMetaObject {
 public:
  void Unserialize(mo_stream& stream) override;
  void Serialize(mo_stream& stream) const override;
  NodeValue Execute(CScriptContext& context) const override;

  const CMetaExpr* GetValue() const { return value_.get(); }

 protected:
  explicit CMetaValueJump(int32_t flow) : flow_(flow) {}

  std::unique_ptr<CMetaExpr> value_;

 private:
  int32_t flow_;
};

class CMetaThrow final : public CMetaValueJump {
 public:
  CMetaThrow() : CMetaValueJump(CF_THROW) {}
  int32_t GetMetaType() const override { return MT_THROW; }
  void SetValue(std::unique_ptr<CMetaExpr> value) { value_ = std::move(value); }
};

class CMetaReturn final : public CMetaValueJump {
 public:
  CMetaReturn() : CMetaValueJump(CF_RETURN) {}
  int32_t GetMetaType() const override { return MT_RETURN; }

  void SetValue(std::unique_ptr<CMetaExpr> value) { value_ = std::move(value); }
};
