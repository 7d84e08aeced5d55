// Script objects for the runtime tests.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/script_exception.h"
#include "common/script_object_impl.h"
#include "script/runtime/operators.h"

// A string object of its own holding the empty text.
inline sstring EmptyText() {
  sstring text;
  text.AssignPointer(NewTextObject(nullptr));
  return text;
}

// Counts its own destruction.
class Tracked : public IScriptObjectImpl {
 public:
  explicit Tracked(int* destroyed) : destroyed_(destroyed) {}
  ~Tracked() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

// A list of values, indexed from 0 and enumerable by position. Its methods:
// "sum" adds its int arguments, "count" gives how many it got, "fail" throws an
// exception object and "delete" counts the calls made to it.
class TestList : public IScriptEnumableImpl {
 public:
  explicit TestList(std::vector<VmDataImpl> items = {}) : items_(std::move(items)) {}

  const char* GetTypeName() override { return "TestList"; }
  _vm_data* GetArrayProp(_vm_data* out, _vm_data key) override {
    *out = items_.at(static_cast<size_t>(ValueToInt(key)));
    return out;
  }
  void SetArrayProp(_vm_data key, _vm_data value) override { items_.at(static_cast<size_t>(ValueToInt(key))) = value; }
  int32_t GetCount() override { return static_cast<int32_t>(items_.size()); }
  _vm_data* Iterator(_vm_data* out) override {
    *out = VmInt(0);
    return out;
  }
  _vm_data* NextIterator(_vm_data* out, _vm_data it) override {
    *out = VmInt(it.i + 1);
    return out;
  }
  _vm_data* Each(_vm_data* out, _vm_data it) override { return GetArrayProp(out, it); }
  bool IsEnd(_vm_data it) override { return it.i >= GetCount(); }
  _vm_data* Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) override {
    if (std::strcmp(name, "sum") == 0) {
      int32_t sum = 0;
      for (int32_t i = 0; i < argc; ++i) sum += ValueToInt(argv[i]);
      *out = VmInt(sum);
      return out;
    }
    if (std::strcmp(name, "count") == 0) {
      *out = VmInt(argc);
      return out;
    }
    if (std::strcmp(name, "fail") == 0) ThrowError("failed in call");
    if (std::strcmp(name, "delete") == 0) {
      ++deletes;
      *out = VmInt(deletes);
      return out;
    }
    return IScriptEnumableImpl::Call(out, name, argc, argv);
  }

  int deletes = 0;

 private:
  std::vector<VmDataImpl> items_;
};
