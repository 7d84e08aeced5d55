// MemoryStream: a byte block that travels between libraries inside a script value.
#pragma once

#include <memory>

#include "common/script_object_impl.h"
#include "common/contracts/vybase.h"

class IMemoryStreamImpl final : public ScriptObjectBase<IMemoryStream> {
 public:
  const char* GetTypeName() override { return "MemoryStream"; }
  // Scripts see an object without members: every read and call gives null.
  _vm_data* GetProp(_vm_data* out, const char* name) override;
  void SetProp(const char*, _vm_data) override {}
  _vm_data* Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) override;

  uint8_t* GetData() override { return data_.get(); }
  int32_t GetSize() override { return size_; }
  void Alloc(int32_t size) override;

 private:
  std::unique_ptr<uint8_t[]> data_;
  int32_t size_ = 0;
};
