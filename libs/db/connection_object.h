// Connection: the settings of one MariaDB connection, which it opens and closes, and
// the lists of tables, databases and fields.
#pragma once

#include <cstdint>

#include "common/contracts/vydb.h"
#include "common/script_object_impl.h"
#include "common/sstring.h"

typedef struct st_mysql MYSQL;

class IConnectionImpl final : public ScriptObjectBase<IConnection> {
 public:
  // Without VyBase the lists fail; everything else works.
  explicit IConnectionImpl(vybase* base);
  ~IConnectionImpl() override;

  const char* GetTypeName() override { return "Connection"; }
  _vm_data* GetProp(_vm_data* out, const char* name) override;
  void SetProp(const char* name, _vm_data value) override;
  _vm_data* Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) override;

  IScriptString* GetServer() override { return server_.get(); }
  IScriptString* GetDatabase() override { return database_.get(); }
  IScriptString* GetUser() override { return user_.get(); }
  IScriptString* GetPassword() override { return password_.get(); }
  void SetServer(const char* text) override { server_ = text; }
  void SetDatabase(const char* text) override { database_ = text; }
  void SetUser(const char* text) override { user_ = text; }
  void SetPassword(const char* text) override { password_ = text; }
  int32_t Open() override;
  void Close() override;
  int32_t IsOpen() override { return open_ ? 1 : 0; }
  int64_t GetLastInsertID() override;
  IArray* ListTables() override;
  IArray* ListDatabases() override;
  IArray* ListFields(const char* table) override;
  void SetTimeouts(int32_t connectSeconds, int32_t readSeconds, int32_t writeSeconds) override;

  // The client's handle while open, else null.
  MYSQL* Handle() const { return mysql_; }
  // Counts the opens, so a statement can tell that its connection was opened again.
  uint64_t Session() const { return session_; }

 private:
  enum class ListKind { kTables, kDatabases, kFields };
  IArray* List(ListKind kind, const char* table);
  MYSQL* RequireOpen() const;

  struct Members;

  vybase* base_;
  sstring server_{"127.0.0.1"};
  sstring database_{"mysql"};
  sstring user_{"root"};
  sstring password_;
  int32_t port_ = 3306;
  int32_t connectTimeout_ = 5;
  int32_t readTimeout_ = 30;
  int32_t writeTimeout_ = 30;
  bool open_ = false;
  MYSQL* mysql_ = nullptr;
  uint64_t session_ = 0;
  int64_t lastInsertId_ = 0;
};
