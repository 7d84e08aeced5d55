// Statement: one SQL text with "?" parameters run on a connection through the client's
// prepared statements; the rows are read one at a time, every column as text.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "common/contracts/vydb.h"
#include "common/counted.h"
#include "common/script_object_impl.h"
#include "common/sstring.h"
#include "libs/db/param_item.h"

class IConnectionImpl;

class IStatementImpl final : public ScriptObjectBase<IStatement> {
 public:
  // The root makes the class object; "Create" makes instances.
  explicit IStatementImpl(bool created) : created_(created) {}
  ~IStatementImpl() override;

  const char* GetTypeName() override { return "Statement"; }
  _vm_data* GetProp(_vm_data* out, const char* name) override;
  void SetProp(const char*, _vm_data) override {}
  _vm_data* Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) override;

  int32_t Prepare(IConnection* connection, const char* sql) override;
  void Push(_vm_data value) override;
  void Exec() override;
  _vm_data* GetColumnByName(_vm_data* out, const char* name) override;
  _vm_data* GetColumn(_vm_data* out, int32_t position) override;
  int32_t GetColumnCount() override { return static_cast<int32_t>(columns_.size()); }
  IScriptString* GetColumnName(int32_t index) override;
  bool MoveNext() override;

 private:
  // Back to the state before any prepare; a failed close of the handle throws.
  void Reset();
  void ClearResult();
  // Reads and drops what is left of this statement's answer, so the connection is free again.
  void DropRows(MYSQL_STMT* stmt);
  void ReadResultColumns();
  // The handle, once the connection it was prepared on is still open in that session.
  MYSQL_STMT* RequireReady() const;

  struct Members;

  bool created_;
  sobject<IConnection> connection_;
  IConnectionImpl* connectionImpl_ = nullptr;  // the same object, as this library made it
  uint64_t session_ = 0;
  sstring sql_;
  MYSQL_STMT* stmt_ = nullptr;
  std::vector<sobject<param_item>> params_;
  MYSQL_RES* result_ = nullptr;
  int32_t columnCount_ = 0;
  std::vector<MYSQL_BIND> resultBinds_;
  // Lower-cased names and their positions, in the key order of texts.
  std::vector<std::pair<sstring, int32_t>> columns_;
  bool rowCurrent_ = false;
};
