// The record of one executing block or function call. Constructing it pushes it
// on the context and destroying it pops it, so an exception pops it too.
#pragma once

#include <cstdint>

#include "common/sstring.h"
#include "common/vm_data.h"

class CMetaClass;
class CMetaFunction;
class CScriptContext;
class IScriptObject;
class _UserObject;

// The instance or view behind an object, or null (user_object.h).
_UserObject* AsUserObject(IScriptObject* object);

// The variables themselves live in the context's variable stack, from the frame's
// first slot up to the next frame's. Pushing, popping and declaring are inline in
// script_context.h: every call and every block with declarations does them.
class ScriptFrame {
 public:
  // Takes over the method context of the frame below it.
  explicit ScriptFrame(CScriptContext& context);
  // A function call's frame, with its own method context.
  ScriptFrame(CScriptContext& context, const CMetaClass* metaClass, const CMetaFunction* function,
              IScriptObject* object, _UserObject* instance = nullptr);
  // A call's frame over the parameters its caller pushed from slot first on.
  ScriptFrame(CScriptContext& context, const CMetaClass* metaClass, const CMetaFunction* function,
              IScriptObject* object, _UserObject* instance, int32_t first);
  ~ScriptFrame();
  ScriptFrame(const ScriptFrame&) = delete;
  ScriptFrame& operator=(const ScriptFrame&) = delete;

  // A function call replaces what the frame took over.
  void SetMethodContext(const CMetaClass* metaClass, const CMetaFunction* function, IScriptObject* object) {
    class_ = metaClass;
    function_ = function;
    object_ = object;
    instance_ = object ? AsUserObject(object) : nullptr;
  }
  const CMetaClass* GetClass() const { return class_; }
  const CMetaFunction* GetFunction() const { return function_; }
  IScriptObject* GetObject() const { return object_; }
  // The object as a script-class instance or view, or null: found once per call, since
  // every member a method reaches through `this` needs it.
  _UserObject* GetInstance() const { return instance_; }
  CScriptContext& GetContext() const { return *context_; }
  int32_t GetFirstSlot() const { return firstSlot_; }

  // Makes name a variable of this frame, replacing an earlier one of that name.
  // The name is a name number of the running module (CScriptContext::NameId).
  void DeclareVar(int32_t name, const _vm_data& value);
  // Stores into an existing variable: 1, or 0 when this frame lacks it.
  int32_t SetFrameVar(int32_t name, const _vm_data& value);

  // The same by text, for callers that hold no name number.
  void DeclareVar(const sstring& name, const _vm_data& value);
  int32_t SetFrameVar(const char* name, const _vm_data& value);
  // The variable's value, or null when this frame lacks it.
  const _vm_data* FindVar(const char* name) const;
  // Gives back the frame's variables as leaving it would, the frame staying pushed:
  // a loop whose turns each need a frame of their own reuses one.
  void Empty();

 private:
  friend class CScriptContext;
  // The slot of this frame's variable of that name, or -1.
  int32_t FindSlot(int32_t name) const;
  void ReleaseVariables();
  // DeclareVar for a frame that other frames stand on.
  void DeclareBelowTop(int32_t name, const _vm_data& value);

  const CMetaClass* class_ = nullptr;
  const CMetaFunction* function_ = nullptr;
  IScriptObject* object_ = nullptr;  // no reference taken
  _UserObject* instance_ = nullptr;  // object_ as an instance, or null
  CScriptContext* context_;
  int32_t firstSlot_;
  // The frames link to the one below them: a push and a pop write a pointer or two and
  // never grow a list. Apart from firstSlot_, so that the two are stored one by one.
  ScriptFrame* below_;
  int32_t belowFirstSlot_;  // below_'s first slot, or 0: the innermost one's again after the pop
};

// Releases the variables from slot first on as a frame leaving releases its own: values
// go before the frame leaves the stack, since releasing one may run script code, which
// then finds them already gone.
void ReleaseVariablesFrom(CScriptContext& context, int32_t first);

// The spellings the blocks, functions and loops use.
inline void DeclareVar(ScriptFrame& frame, const sstring& name, const _vm_data& value) {
  frame.DeclareVar(name, value);
}
inline int32_t SetFrameVar(ScriptFrame& frame, const sstring& name, const _vm_data& value) {
  return frame.SetFrameVar(name.c_str(), value);
}
