// Node: one body of the configuration tree. Bodies are shared, never copied, so
// a change through one node shows in every node and tree that holds the body.
#pragma once

#include "common/counted.h"
#include "common/sconfig.h"
#include "common/script_object_impl.h"
#include "common/contracts/vybase.h"

class INodeImpl final : public ScriptCollectionBase<INode> {
 public:
  INodeImpl() : body_(new SConfig::SBody) {}

  const char* GetTypeName() override { return "Node"; }
  _vm_data* GetProp(_vm_data* out, const char* name) override;
  void SetProp(const char* name, _vm_data value) override;
  _vm_data* Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) override;
  IScriptString* ToString() override;

  // Attributes by key; count, clear, add and remove keep the base's failures.
  _vm_data* GetArrayProp(_vm_data* out, _vm_data key) override;
  void SetArrayProp(_vm_data key, _vm_data value) override;

  SConfig::SBody* Body() const { return body_.get(); }

 private:
  struct Members;  // the member table, beside the members
  _vm_data* GetChild(_vm_data* out, const _vm_data& index);
  _vm_data* AddChild(_vm_data* out, const _vm_data& child);
  _vm_data* FromString(_vm_data* out, const _vm_data& text);

  sobject<SConfig::SBody> body_;
};
