// Methods of a library class called by number. IScriptObject::Call finds the method
// by its name on every call; a call site that asks the class's table once keeps what
// it found and calls through it after, for every object of that class.
#pragma once

#include <cstdint>

#include "common/script_object.h"
#include "common/visibility.h"

class IScriptMethods;

// A method a table found: constant data of the library, valid while it is loaded,
// so a call site shared by many runs and threads may keep a pointer to it.
struct ScriptMethod {
  // What the table's CallMethod (a method) or GetProperty (a property) gives for it,
  // entered without the table's dispatch; every table sets the one of its kind.
  using Call = _vm_data* (*)(IScriptObject* object, _vm_data* out, const ScriptMethod* method, int32_t argc,
                             _vm_data* argv);
  using Read = _vm_data* (*)(IScriptObject* object, _vm_data* out, const ScriptMethod* property);

  const IScriptMethods* table;  // the table that found it, one per class
  int32_t number;
  // The method runs no script code while none of its arguments is an object, so a
  // caller may lend it a string a variable holds without a count of its own.
  bool lends = false;
  Call call = nullptr;
  Read read = nullptr;

  _vm_data* Invoke(IScriptObject* object, _vm_data* out, int32_t argc, _vm_data* argv) const {
    return call(object, out, this, argc, argv);
  }
  _vm_data* ReadFrom(IScriptObject* object, _vm_data* out) const { return read(object, out, this); }
};

// Asked as QueryContract(CK_METHODS): one table per class, shared by its objects.
class VY_SHARED IScriptMethods {
 public:
  static constexpr int32_t kContract = CK_METHODS;

  // The method of that name, or null for a name the object answers only through Call
  // (the methods every object has, an unknown name): Call gives its result or error.
  virtual const ScriptMethod* FindMethod(const char* name) const = 0;
  // What object->Call with the method's name gives, errors included, for an object
  // whose QueryContract(CK_METHODS) gave this table.
  virtual _vm_data* CallMethod(IScriptObject* object, _vm_data* out, const ScriptMethod* method, int32_t argc,
                               _vm_data* argv) const = 0;
  // A property read by number, as methods are called: null for a name the object
  // answers only through GetProp. A property found here runs no script code, so a
  // caller may read it from an object a variable holds without a count of its own.
  virtual const ScriptMethod* FindProperty(const char* name) const = 0;
  // What object->GetProp with the property's name gives, errors included.
  virtual _vm_data* GetProperty(IScriptObject* object, _vm_data* out, const ScriptMethod* property) const = 0;

 protected:
  ~IScriptMethods() = default;
};
