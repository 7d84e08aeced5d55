// A class's script members as a table of names and handlers, looked up by exact name.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/script_object.h"

template <class Object>
struct ScriptMethod {
  const char* name;
  _vm_data* (Object::*handler)(_vm_data* out, int32_t argc, _vm_data* argv);
};

template <class Object>
struct ScriptProperty {
  const char* name;
  _vm_data* (Object::*get)(_vm_data* out);
  void (Object::*set)(const _vm_data& value);  // null: writes are ignored
};

// The entry of that name, or null; an absent name finds nothing.
template <class Entry, size_t N>
const Entry* FindMember(const Entry (&table)[N], const char* name) {
  if (!name) return nullptr;
  for (const Entry& entry : table) {
    if (std::strcmp(entry.name, name) == 0) return &entry;
  }
  return nullptr;
}
