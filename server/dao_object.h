// The script global "dao": a table object for any table, on the request's database
// connection (property form) or on a connection the script made (method form).
#pragma once

#include <string>

#include "common/contracts/vydb.h"
#include "common/counted.h"
#include "common/script_object_impl.h"

class Script_Dao : public IScriptObjectImpl {
 public:
  const char* GetTypeName() override { return "Dao"; }
  _vm_data* GetProp(_vm_data* out, const char* name) override;
  _vm_data* Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) override;
};

// Builds its statements from the method arguments: names are quoted identifiers, values
// always bound parameters.
class Script_TableObject : public IScriptObjectImpl {
 public:
  Script_TableObject(const char* table, IConnection* connection);

  const char* GetTypeName() override { return "TableObject"; }
  _vm_data* Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) override;

 private:
  struct Members;
  _vm_data* Select(_vm_data* out, bool single, int32_t argc, _vm_data* argv);
  _vm_data* Add(_vm_data* out, int32_t argc, _vm_data* argv);
  _vm_data* Update(_vm_data* out, int32_t argc, _vm_data* argv);
  _vm_data* Delete(_vm_data* out, int32_t argc, _vm_data* argv);

  std::string table_;
  sobject<IConnection> connection_;
};
