// A record: named fields holding script values, read and written as properties. Table
// objects return one per row.
#pragma once

#include <map>
#include <string>

#include "common/contracts/vydb.h"
#include "common/script_object_impl.h"
#include "common/vm_data.h"

class Script_ActiveObject : public IScriptObjectImpl {
 public:
  explicit Script_ActiveObject(bool created) : created_(created) {}

  const char* GetTypeName() override { return "ActiveObject"; }
  _vm_data* GetProp(_vm_data* out, const char* name) override;
  void SetProp(const char* name, _vm_data value) override;
  _vm_data* Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) override;
  int32_t GetMemberVarCount() override { return static_cast<int32_t>(fields_.size()); }
  IScriptString* GetMemberVar(int32_t index) override;

  // Every column of the statement's current row, by lower-cased name; other fields stay.
  void FillFromStatement(IStatement& statement);

 private:
  struct NameOrder {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  using Fields = std::map<std::string, VmDataImpl, NameOrder>;
  void CheckCreated() const;
  // The field of that name, added when new.
  VmDataImpl& Field(std::string name);

  bool created_;
  Fields fields_;
  // Where the last member-variable name was read: a walk over the names by index moves on
  // from there instead of from the first field. Dropped when a field is added or removed.
  int32_t cursorIndex_ = -1;
  Fields::iterator cursor_;
};
