// Natives that reach members and functions by name: __prop, __call, __call2, __modulecall.
#include "common/counted.h"
#include "common/script_exception.h"
#include "script/runtime/builtin_natives.h"
#include "script/runtime/meta_expr_call.h"
#include "script/runtime/meta_function.h"
#include "script/runtime/operators.h"
#include "script/runtime/out_record.h"
#include "script/runtime/script_context.h"
#include "script/runtime/user_object.h"

namespace {

// The object of the first argument, after the checks every one of these natives makes.
IScriptObject* TargetObject(int32_t argc, const _vm_data* argv) {
  if (argc < 2) ThrowError("missing arg");
  if (argv[0].type != VT_OBJECT || !argv[0].o) ThrowError("access null property");
  return argv[0].o;
}

// A script-class instance is called as a whole, whatever level the value stands at.
_vm_data* CallWhole(IScriptObject* object, _vm_data* result, const char* name, int32_t argc, _vm_data* argv) {
  _UserObject* instance = AsUserObject(object);
  if (!instance || instance->GetLevel() == 0) return object->Call(result, name, argc, argv);
  sobject<_UserObject> whole(instance->NewView(0));
  _vm_data out = VmNull();
  // Held before the view goes, since the method may have given back the view itself.
  NodeValue value(*whole->Call(&out, name, argc, argv));
  whole.Reset();
  return HandOut(std::move(value), result);
}

// The elements 0 to count - 1 of the collection, in order.
void GatherElements(const _vm_data& source, ArgumentArray& arguments) {
  if (source.type != VT_OBJECT || !source.o) ThrowError("wrong arg type");
  IScriptCollection* items = ContractOf<IScriptCollection>(source.o);
  if (!items) ThrowError("wrong data type");
  sobject<IScriptCollection> held(items);
  const int32_t count = items->GetCount();
  for (int32_t i = 0; i < count; ++i) {
    RunTimeLimit::Turn();
    _vm_data out = VmNull();
    arguments.Append(*items->GetArrayProp(&out, VmInt(i)));
  }
}

}  // namespace

_vm_data* NativeProp(_vm_data* result, IScriptEngine*, int32_t argc, _vm_data* argv) {
  IScriptObject* object = TargetObject(argc, argv);
  sstring name = ValueText(argv[1]);
  if (argc >= 3) {
    object->SetProp(name.c_str(), argv[2]);
    *result = VmNull();
    return result;
  }
  return object->GetProp(result, name.c_str());
}

_vm_data* NativeCall(_vm_data* result, IScriptEngine*, int32_t argc, _vm_data* argv) {
  IScriptObject* object = TargetObject(argc, argv);
  sstring name = ValueText(argv[1]);
  if (argc < 3) return object->Call(result, name.c_str(), 0, nullptr);
  NodeValue value;
  {
    ArgumentArray arguments;
    GatherElements(argv[2], arguments);
    _vm_data out = VmNull();
    value = *CallWhole(object, &out, name.c_str(), arguments.GetCount(), arguments.GetData());
  }
  // The gathered elements are gone first: the result may have been one of them.
  return HandOut(std::move(value), result);
}

_vm_data* NativeCall2(_vm_data* result, IScriptEngine*, int32_t argc, _vm_data* argv) {
  IScriptObject* object = TargetObject(argc, argv);
  sstring name = ValueText(argv[1]);
  return CallWhole(object, result, name.c_str(), argc - 2, argc > 2 ? argv + 2 : nullptr);
}

_vm_data* NativeModuleCall(_vm_data* result, IScriptEngine* engine, int32_t argc, _vm_data* argv) {
  if (argc < 1) ThrowError("missing arg");
  CScriptContext& context = RunningContext(engine);
  const CMetaFunction* function = FindModuleFunction(context, ValueText(argv[0]).c_str());
  return HandOut(function->Invoke(context, nullptr, nullptr, function, argc - 1, argc > 1 ? argv + 1 : nullptr),
                 result);
}
