// VyDB's root and class interfaces as other libraries call them, by position: each
// creating operation hands out a new object with count 0, or null.
#pragma once

#include <cstdint>

#include "common/contracts/vybase.h"
#include "common/script_object.h"
#include "common/visibility.h"

// The settings of one MariaDB connection, opened and closed on demand. Failures are
// thrown as exception objects.
class VY_SHARED IConnection : public IScriptObject {
 public:
  static constexpr int32_t kContract = CK_CONNECTION;

  // The stored string itself (no reference for the caller); null when empty.
  virtual IScriptString* GetServer() = 0;
  virtual IScriptString* GetDatabase() = 0;
  virtual IScriptString* GetUser() = 0;
  virtual IScriptString* GetPassword() = 0;
  // A copy is kept; empty text stores none. Read by the next Open.
  virtual void SetServer(const char* text) = 0;
  virtual void SetDatabase(const char* text) = 0;
  virtual void SetUser(const char* text) = 0;
  virtual void SetPassword(const char* text) = 0;
  // Closes first; the result of switching the session's character set (0 on success).
  virtual int32_t Open() = 0;
  virtual void Close() = 0;
  virtual int32_t IsOpen() = 0;
  virtual int64_t GetLastInsertID() = 0;
  // New arrays of strings (class objects).
  virtual IArray* ListTables() = 0;
  virtual IArray* ListDatabases() = 0;
  virtual IArray* ListFields(const char* table) = 0;
  // Seconds allowed for connecting, and for each read and write on the connection;
  // 0 means no limit. Read by the next Open.
  virtual void SetTimeouts(int32_t connectSeconds, int32_t readSeconds, int32_t writeSeconds) = 0;

 protected:
  virtual ~IConnection() = default;
};

// One SQL text with "?" parameters, executed on a connection; every column is read
// as text. Failures are thrown as exception objects.
class VY_SHARED IStatement : public IScriptObject {
 public:
  static constexpr int32_t kContract = CK_STATEMENT;

  virtual int32_t Prepare(IConnection* connection, const char* sql) = 0;
  // Binds the next parameter; values are bound when pushed.
  virtual void Push(_vm_data value) = 0;
  virtual void Exec() = 0;
  // Columns of the current row as string values (none for SQL NULL and empty text).
  virtual _vm_data* GetColumnByName(_vm_data* out, const char* name) = 0;
  virtual _vm_data* GetColumn(_vm_data* out, int32_t position) = 0;
  // The distinct lower-cased column names, in their key order (not column order).
  virtual int32_t GetColumnCount() = 0;
  // The stored name (no reference for the caller); null past the end.
  virtual IScriptString* GetColumnName(int32_t index) = 0;
  virtual bool MoveNext() = 0;

 protected:
  virtual ~IStatement() = default;
};

// The objects are an IConnection ("Connection") and an IStatement ("Statement");
// callers reach the class interface through ContractOf.
class VY_SHARED vydb {
 public:
  virtual IScriptObject* CreateConnection() = 0;
  virtual IScriptObject* CreateStatement() = 0;
  // Calls on this thread that still wait on the server at the deadline (milliseconds of
  // platform::MonotonicMs, 0 for none) are cancelled on the server and fail with "page time limit
  // exceeded". Gives back the deadline bound before; a root that cannot cancel keeps none.
  virtual int64_t BindCallDeadline(int64_t) { return 0; }

 protected:
  virtual ~vydb() = default;
};

using GetVydbFunction = vydb* (*)();
VY_EXPORT vydb* get_vydb();
