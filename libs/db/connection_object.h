// Connection: the settings of one MariaDB connection, which it opens and closes, and
// the lists of tables, databases and fields.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "common/contracts/vydb.h"
#include "common/script_exception.h"
#include "common/script_object_impl.h"
#include "common/sstring.h"
#include "libs/db/call_watch.h"

typedef struct st_mysql MYSQL;
typedef struct st_mysql_stmt MYSQL_STMT;
class IStatementImpl;

// MariaDB's answer to a statement that a kill ended.
constexpr unsigned int kQueryInterrupted = 1317;

// What a statement is told that wants the connection while another's rows are coming.
constexpr char kRowsPendingText[] = "Commands out of sync; another statement on this connection still has rows to read";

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
  // The handle; throws while closed, naming the failure that closed it.
  MYSQL* RequireOpen() const;
  bool ClosedByFailure() const { return !mysql_ && !closedBy_.empty(); }
  // Counts the opens and closes, so a statement can tell that its connection went.
  uint64_t Session() const { return session_; }
  // Watches the calls that wait on the server; present while open.
  WatchedConnection& Watch() const { return *watch_; }

  // One statement at a time may have rows coming on the connection: until they are read
  // (or that statement is closed or executed again) no other statement may send anything.
  // Throws the commands-out-of-sync error unless the connection is free for `user`.
  void RequireTurn(const IStatementImpl* user, int32_t code, const char* text) const;
  bool HoldsRows(const IStatementImpl* statement) const { return rowsOf_ == statement; }
  void HoldRows(IStatementImpl* statement) { rowsOf_ = statement; }
  // The statement's rows are all read: handles whose close waited for them are closed.
  void ReleaseRows(const IStatementImpl* statement);
  // Closes a statement handle made on this connection in `session`: now, unless another
  // statement's rows are coming (closing then would read them as its own), else once they
  // are read. The handle's own rows are read and dropped. The client's result (0 on success).
  int32_t CloseStatement(MYSQL_STMT* stmt, const IStatementImpl* owner, uint64_t session);
  // A call that reached the server failed with the client's code: when the connection's
  // state is unknown after it (a lost connection, a malformed packet), the connection is
  // closed on both sides, and every later call on it fails naming this failure.
  void AfterFailure(unsigned int code, const char* text);

  struct CallFailure {
    unsigned int code = 0;
    sstring text;
    bool cancelled = false;  // by the watch
  };
  // The error text of a call: the cancel when the watch ended it, else the client's text.
  sstring FailureText(CancelReason reason, const char* text) const;
  // Runs one client call that waits on the server; run gives true when it failed, and
  // error(&code) then the client's code and text. The failure's text names the cancel when
  // the watch ended the call (the read timeout, the page's time limit), and AfterFailure
  // has been told. None when the call succeeded; one that succeeded although the watch
  // cancelled it (a query the kill ended after its answer began) tells why in `cancelled`.
  template <class Run, class Error>
  std::optional<CallFailure> RunCall(Run run, Error error, CancelReason* cancelled = nullptr) {
    // Past the page's time limit nothing more is sent.
    if (CallDeadlinePassed()) ThrowError("page time limit exceeded");
    CallFailure failure;
    {
      WatchedConnection::Call call(*watch_);
      if (!run()) {
        if (cancelled != nullptr) *cancelled = call.Reason(false);
        return std::nullopt;
      }
      const char* text = error(&failure.code);
      const CancelReason reason = call.Reason(failure.code == kQueryInterrupted);
      failure.cancelled = reason != CancelReason::kNone;
      failure.text = FailureText(reason, text);
    }
    AfterFailure(failure.code, failure.text.c_str());
    return failure;
  }

 private:
  enum class ListKind { kTables, kDatabases, kFields };
  IArray* List(ListKind kind, const char* table);
  void CloseWaitingStatements();
  void CloseHandle();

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
  std::unique_ptr<WatchedConnection> watch_;
  const IStatementImpl* rowsOf_ = nullptr;
  std::vector<MYSQL_STMT*> closeWhenFree_;
  sstring closedBy_;  // the failure that closed the connection
};
