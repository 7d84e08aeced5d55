// A module function or a method: parameters with defaults and a body.
#pragma once

#include <memory>

#include "common/script_object.h"
#include "script/runtime/inline_list.h"
#include "script/runtime/meta_frame.h"
#include "script/runtime/meta_object.h"
#include "script/runtime/meta_var.h"

class CMetaClass;

class CMetaFunction final : public CMetaObject {
 public:
  int32_t GetMetaType() const override { return MT_FUNCTION; }
  void Unserialize(mo_stream& stream) override;
  void Serialize(mo_stream& stream) const override;
  // Functions run through Invoke only.
  NodeValue Execute(CScriptContext&) const override { return NullValue(); }
  // Runs the body in a frame of its own with object, class and function as its method
  // context; gives the returned value or null. Missing arguments take their defaults.
  NodeValue Invoke(CScriptContext& context, IScriptObject* object, const CMetaClass* metaClass,
                    const CMetaFunction* function, int32_t argc, const _vm_data* argv) const;

  int32_t GetName() const { return name_; }
  void SetName(int32_t name) { name_ = name; }
  const OwnedNodeList<CMetaVar>& GetParameters() const { return parameters_; }
  void AddParameter(std::unique_ptr<CMetaVar> parameter) { parameters_.Append(parameter.release()); }
  const CMetaFrame* GetBody() const { return body_.get(); }
  void SetBody(std::unique_ptr<CMetaFrame> body) { body_ = std::move(body); }

 private:
  int32_t name_ = -1;
  OwnedNodeList<CMetaVar> parameters_;
  std::unique_ptr<CMetaFrame> body_;
};
