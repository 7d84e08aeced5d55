// Natives about types and instances: typeof, istype, new.
#include "common/counted.h"
#include "common/quoted_value.h"
#include "common/script_exception.h"
#include "script/runtime/builtin_natives.h"
#include "script/runtime/meta_module.h"
#include "script/runtime/operators.h"
#include "script/runtime/out_record.h"
#include "script/runtime/script_context.h"
#include "script/runtime/user_object.h"

// Natives about types and instances, with two helpers. TypeName maps a value's type code to the
// name scripts see. istype matches that name against its second argument and, for a script-class
// instance, also any class name HasClassNamed accepts. new finds the class in the running
// context's module and builds it from the remaining arguments. RunningContext casts the engine and
// throws when it is not a running context.
CScriptContext& RunningContext(IScriptEngine* engine) {
  auto* context = dynamic_cast<CScriptContext*>(engine);
  if (!context) ThrowError("no running script");
  return *context;
}

const char* TypeName(const _vm_data& value) {
  switch (value.type) {
    case VT_CHAR: return "char";
    case VT_BOOL: return "bool";
    case VT_INT: return "int";
    case VT_LONG: return "long";
    case VT_DOUBLE: return "double";
    // An object names itself; only a null object pointer gives "null".
    case VT_OBJECT: return value.o ? value.o->GetTypeName() : "null";
    case VT_STRING: return "string";
    default: return "dummy";
  }
}

_vm_data* NativeTypeOf(_vm_data* result, IScriptEngine*, int32_t argc, _vm_data* argv) {
  *result = VmString(NewTextObject(argc < 1 ? "" : TypeName(argv[0])));
  return result;
}

_vm_data* NativeIsType(_vm_data* result, IScriptEngine*, int32_t argc, _vm_data* argv) {
  if (argc < 2) ThrowError("missing arg");
  sstring name = ValueText(argv[1]);
  bool matches = CompareText(TypeName(argv[0]), name.c_str()) == 0;
  if (!matches && argv[0].type == VT_OBJECT) {
    if (const _UserObject* instance = AsUserObject(argv[0].o)) matches = instance->HasClassNamed(name.c_str());
  }
  *result = VmBool(matches);
  return result;
}

_vm_data* NativeNew(_vm_data* result, IScriptEngine* engine, int32_t argc, _vm_data* argv) {
  if (argc < 1) ThrowError("missing arg to new");
  CScriptContext& context = RunningContext(engine);
  sstring name = ValueText(argv[0]);
  // With no module there is no class to find, and the same "not exists" error is thrown.
  const CMetaClass* metaClass = context.GetModule() ? context.GetModule()->FindClass(name.c_str()) : nullptr;
  if (!metaClass) ThrowQuoting("class ", name.View(), " not exists");
  *result = VmObject(NewUserObject(context, metaClass, argc - 1, argc > 1 ? argv + 1 : nullptr));
  return result;
}
