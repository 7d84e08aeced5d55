// What tests read of an engine object's inner state; the classes name this
// struct their friend so that they need no members of their own for it.
#pragma once

#include <cstdint>

#include "script/runtime/meta_module.h"
#include "script/runtime/script_context.h"
#include "script/runtime/user_object.h"

struct TestAccess {
  static IStringBuffer* Output(const CScriptContext& context) { return context.output_.get(); }
  // How often a lowered variable access found its place not holding its name.
  static int32_t MissedPlaces(const CScriptContext& context) { return context.missedPlaces_; }
  static int32_t StringCapacity(const CMetaModule& module) { return module.strings_.GetCapacity(); }
  static bool IsConstructed(const _UserObject& object) { return object.constructed_ != 0; }
};
