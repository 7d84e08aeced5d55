// The record of one executing block or function call. Constructing it pushes it
// on the context and destroying it pops it, so an exception pops it too.
#pragma once

#include <map>

#include "common/sstring.h"
#include "common/vm_data.h"
#include "script/runtime/text_less.h"

class CMetaClass;
class CMetaFunction;
class CScriptContext;
class IScriptObject;

class ScriptFrame {
 public:
  using VariableMap = std::map<sstring, VmDataImpl, TextLess>;

  // Takes over the method context of the frame below it.
  explicit ScriptFrame(CScriptContext& context);
  ~ScriptFrame();
  ScriptFrame(const ScriptFrame&) = delete;
  ScriptFrame& operator=(const ScriptFrame&) = delete;

  // A function call replaces what the frame took over.
  void SetMethodContext(const CMetaClass* metaClass, const CMetaFunction* function, IScriptObject* object);
  const CMetaClass* GetClass() const { return class_; }
  const CMetaFunction* GetFunction() const { return function_; }
  IScriptObject* GetObject() const { return object_; }
  CScriptContext& GetContext() const { return *context_; }

  // Makes name a variable of this frame, replacing an earlier one of that name.
  void DeclareVar(const sstring& name, const _vm_data& value);
  // Stores into an existing variable: 1, or 0 when this frame lacks it.
  int32_t SetFrameVar(const char* name, const _vm_data& value);
  // The variable's value, or null when this frame lacks it.
  const VmDataImpl* FindVar(const char* name) const;
  const VariableMap& Variables() const { return variables_; }

 private:
  const CMetaClass* class_ = nullptr;
  const CMetaFunction* function_ = nullptr;
  IScriptObject* object_ = nullptr;  // no reference taken
  CScriptContext* context_;
  VariableMap variables_;
};

// The spellings the blocks, functions and loops use.
inline void DeclareVar(ScriptFrame& frame, const sstring& name, const _vm_data& value) {
  frame.DeclareVar(name, value);
}
inline int32_t SetFrameVar(ScriptFrame& frame, const sstring& name, const _vm_data& value) {
  return frame.SetFrameVar(name.c_str(), value);
}
