// A method's body as the link pass pre-decodes it: updates of its instance's members
// and the return of a member chosen once, so a linked run on self does not ask each
// statement for its kind again. Other statements run as the linked statement runner
// runs them. Owned by its method, never saved, only read while running.
#pragma once

#include <memory>
#include <vector>

#include "script/runtime/linked_run.h"
#include "script/runtime/node_value.h"

class CMetaFrame;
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
  LinkedExit Run(CScriptContext& context, NodeValue& result, const _UserObject& self) const;

 private:
  enum class Kind : int32_t {
    kStatement,     // as the linked statement runner runs it
    kStore,         // a store to a member, as a method's statement
    kUpdate,        // "m = m op y" on a member of `this` linked for the module
    kReturnMember,  // "return m" for such a member
    kUpdateReturn,  // kUpdate followed by the kReturnMember of the member it updates
  };
  struct Step {
    Kind kind;
    const CMetaObject* node;
  };
  std::vector<Step> steps_;
};
