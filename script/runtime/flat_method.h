// A method's body as the link pass pre-decodes it: updates of its instance's members
// and the return of a member chosen once, so a linked run on self does not ask each
// statement for its kind again. Other statements run as the linked statement runner
// runs them. Owned by its method, never saved, only read while running.
#pragma once

#include <memory>
#include <vector>

#include "script/runtime/linked_run.h"
#include "script/runtime/meta_frame.h"
#include "script/runtime/node_value.h"

class CMetaClass;
class CMetaModule;
class CMetaObject;
class CScriptContext;
class _UserObject;

class FlatMethodBody {
 public:
  // The body of a method that declares nothing, for linked runs of module.
  FlatMethodBody(const CMetaFrame& body, const CMetaModule& module);
  FlatMethodBody(const FlatMethodBody&) = delete;
  FlatMethodBody& operator=(const FlatMethodBody&) = delete;

  // As RunLinkedMethodBody, for a linked run of the module the body was made for.
  // Inline in the method call: most bodies end at their first or second step.
  LinkedExit Run(CScriptContext& context, NodeValue& result, const _UserObject& self) const {
    for (const Step& step : steps_) {
      const LinkedExit exit = step.run(step, context, result, self);
      if (exit != LinkedExit::kNext) return exit;
    }
    return LinkedExit::kNext;
  }

 private:
  struct Step;
  using Operation = LinkedExit (*)(const Step& step, CScriptContext& context, NodeValue& result, const _UserObject& self);
  // One statement, with the operation chosen for it. An int update of a member keeps
  // its operands here: the member's place, and the right operand's constant or place.
  struct Step {
    Operation run = nullptr;
    const CMetaObject* node = nullptr;
    const CMetaClass* owner = nullptr;
    int32_t depth = 0;
    int32_t index = 0;
    int32_t name = 0;
    _vm_data constant{};
    LinkedSlot operand;
  };
  static Step Decode(const CMetaFrame::TypedStatement& typed, const CMetaModule& module, bool returnsIt);

  static LinkedExit Statement(const Step& step, CScriptContext& context, NodeValue& result, const _UserObject& self);
  static LinkedExit Store(const Step& step, CScriptContext& context, NodeValue& result, const _UserObject& self);
  static LinkedExit Update(const Step& step, CScriptContext& context, NodeValue& result, const _UserObject& self);
  static LinkedExit UpdateReturn(const Step& step, CScriptContext& context, NodeValue& result, const _UserObject& self);
  static LinkedExit ReturnMember(const Step& step, CScriptContext& context, NodeValue& result, const _UserObject& self);
  template <int32_t kCode, bool kVariable, bool kReturn>
  static LinkedExit UpdateInt(const Step& step, CScriptContext& context, NodeValue& result, const _UserObject& self);

  std::vector<Step> steps_;
};
