// Connection: opening and closing, the script members and the lists.
#include "libs/db/connection_object.h"

#include <mysql.h>

#include <algorithm>
#include <string>

#include "common/member_table.h"
#include "common/script_exception.h"
#include "common/value_rules.h"
#include "common/vm_data.h"
#include "platform/trace.h"

namespace {

// Negative settings become 0, which the client reads as no limit: a ReadTimeout of -5 is passed on
// as 0.
unsigned int Seconds(int32_t value) { return static_cast<unsigned int>(std::max(value, 0)); }

// The session's character set (gbk holds everything gb2312 does), and lock waits that end
// on the server, with their own error, before the client's read timeout cancels the call.
std::string SessionSettings(int32_t readSeconds) {
  std::string sql = "SET NAMES gbk";
  // With no read timeout, the lock waits keep the server's own settings, because no cancel is
  // coming for them to beat.
  if (readSeconds <= 0) return sql;
  // The waits end two seconds before the read timeout, and never below one second: 30 gives 28,
  // and 2 or 1 give 1.
  const std::string seconds = std::to_string(std::max(readSeconds - 2, 1));
  return sql + ", innodb_lock_wait_timeout=" + seconds + ", lock_wait_timeout=" + seconds;
}

// After these the client cannot know where the connection's protocol stands, or the server
// has ended the connection: a lost or broken connection, a malformed or oversized packet,
// a command the client thought out of turn, a kill, a shutdown.
bool LeavesStateUnknown(unsigned int code) {
  // A zero code also counts: a failure that left no error code is treated as a connection in an
  // unknown state.
  return code == 0 || (code >= 2000 && code < 3000) || (code >= 1152 && code <= 1161) || code == 1053 || code == 1927;
}

}  // namespace

struct IConnectionImpl::Members {
  using M = MembersOf<IConnectionImpl>;
  // Stores the integer in the caller's slot and hands that slot back, as every handler here must.
  static _vm_data* Int(_vm_data* out, int32_t value) {
    *out = VmInt(value);
    return out;
  }
  static constexpr auto kGetters = MakeMembers<M::Getter>({
      {"Server", MemberUse::kAnyObject,
       [](IConnectionImpl& c, _vm_data* out) { return ReturnText(out, c.server_.c_str()); }},
      {"Database", MemberUse::kAnyObject,
       [](IConnectionImpl& c, _vm_data* out) { return ReturnText(out, c.database_.c_str()); }},
      {"User", MemberUse::kAnyObject,
       [](IConnectionImpl& c, _vm_data* out) { return ReturnText(out, c.user_.c_str()); }},
      {"Password", MemberUse::kAnyObject,
       [](IConnectionImpl& c, _vm_data* out) { return ReturnText(out, c.password_.c_str()); }},
      {"Port", MemberUse::kAnyObject, [](IConnectionImpl& c, _vm_data* out) { return Int(out, c.port_); }},
      {"LastInsertID", MemberUse::kAnyObject,
       [](IConnectionImpl& c, _vm_data* out) {
         *out = VmLong(c.GetLastInsertID());
         return out;
       }},
      {"ConnectTimeout", MemberUse::kAnyObject,
       [](IConnectionImpl& c, _vm_data* out) { return Int(out, c.connectTimeout_); }},
      {"ReadTimeout", MemberUse::kAnyObject,
       [](IConnectionImpl& c, _vm_data* out) { return Int(out, c.readTimeout_); }},
      {"WriteTimeout", MemberUse::kAnyObject,
       [](IConnectionImpl& c, _vm_data* out) { return Int(out, c.writeTimeout_); }},
  });
  // Settings take effect at the next open; other names are ignored.
  static constexpr auto kSetters = MakeMembers<M::Setter>({
      {"Server", MemberUse::kAnyObject,
       [](IConnectionImpl& c, const _vm_data& v) { c.SetServer(ValueText(v).c_str()); }},
      {"Database", MemberUse::kAnyObject,
       [](IConnectionImpl& c, const _vm_data& v) { c.SetDatabase(ValueText(v).c_str()); }},
      {"User", MemberUse::kAnyObject,
       [](IConnectionImpl& c, const _vm_data& v) { c.SetUser(ValueText(v).c_str()); }},
      {"Password", MemberUse::kAnyObject,
       [](IConnectionImpl& c, const _vm_data& v) { c.SetPassword(ValueText(v).c_str()); }},
      {"Port", MemberUse::kAnyObject, [](IConnectionImpl& c, const _vm_data& v) { c.port_ = ValueToInt(v); }},
      {"ConnectTimeout", MemberUse::kAnyObject,
       [](IConnectionImpl& c, const _vm_data& v) { c.connectTimeout_ = ValueToInt(v); }},
      {"ReadTimeout", MemberUse::kAnyObject,
       [](IConnectionImpl& c, const _vm_data& v) { c.readTimeout_ = ValueToInt(v); }},
      {"WriteTimeout", MemberUse::kAnyObject,
       [](IConnectionImpl& c, const _vm_data& v) { c.writeTimeout_ = ValueToInt(v); }},
  });
  static constexpr auto kMethods = MakeMembers<M::Method>({
      {"Create", MemberUse::kAnyObject,
       [](IConnectionImpl& c, _vm_data* out, int32_t, _vm_data*) {
         *out = VmObject(new IConnectionImpl(c.base_));
         return out;
       }},
      {"Open", MemberUse::kAnyObject,
       [](IConnectionImpl& c, _vm_data* out, int32_t, _vm_data*) {
         // A failed connect throws. The result of the session settings query is not looked at
         // here, so the script always sees 1.
         c.Open();
         return Int(out, 1);
       }},
      {"Close", MemberUse::kAnyObject,
       [](IConnectionImpl& c, _vm_data* out, int32_t, _vm_data*) {
         c.Close();
         return Int(out, 1);
       }},
      {"ListTables", MemberUse::kAnyObject,
       [](IConnectionImpl& c, _vm_data* out, int32_t, _vm_data*) {
         *out = VmObject(c.ListTables());
         return out;
       }},
      {"ListDatabases", MemberUse::kAnyObject,
       [](IConnectionImpl& c, _vm_data* out, int32_t, _vm_data*) {
         *out = VmObject(c.ListDatabases());
         return out;
       }},
      {"ListFields", MemberUse::kAnyObject,
       [](IConnectionImpl& c, _vm_data* out, int32_t argc, _vm_data* argv) {
         // Whatever RequireArg gives is turned into text, so a non-text argument is listed by its
         // text form.
         const sstring table = ValueText(RequireArg(argc, argv));
         *out = VmObject(c.ListFields(table.c_str()));
         return out;
       }},
  });
};

IConnectionImpl::IConnectionImpl(vybase* base) : base_(base) {}

IConnectionImpl::~IConnectionImpl() { Close(); }

int32_t IConnectionImpl::Open() {
  // The check comes before Close(), so a page already past its limit keeps its current connection
  // rather than losing it.
  if (CallDeadlinePassed()) ThrowError("page time limit exceeded");
  // Close() also forgets the failure that closed an earlier session, so a reopened connection
  // starts clean.
  Close();
  MYSQL* handle = mysql_init(nullptr);
  if (!handle) ThrowError("connection to db failed");
  // A page does not wait for a server that does not greet past its own time limit.
  unsigned int connectTimeout = Seconds(connectTimeout_);
  // Example: with ConnectTimeout 5 and 3 s of page time left, the connect waits 3 s. With
  // ConnectTimeout 0 and 10 s left, it waits 10 s. With no deadline bound, pageSeconds is 0 and
  // the setting stands.
  const int32_t pageSeconds = SecondsToDeadline();
  if (pageSeconds > 0 && (connectTimeout == 0 || static_cast<unsigned int>(pageSeconds) < connectTimeout)) {
    connectTimeout = static_cast<unsigned int>(pageSeconds);
  }
  const unsigned int readTimeout = Seconds(SocketReadTimeout(readTimeout_));
  const unsigned int writeTimeout = Seconds(writeTimeout_);
  mysql_optionsv(handle, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
  mysql_optionsv(handle, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
  mysql_optionsv(handle, MYSQL_OPT_WRITE_TIMEOUT, &writeTimeout);
  mysql_optionsv(handle, MYSQL_SET_CHARSET_NAME, "gbk");
  // The password never reaches the debugger output.
  platform::Trace("Connecting to :%s db:%s user:%s pwd:***", server_.c_str(), database_.c_str(), user_.c_str());
  if (!mysql_real_connect(handle, server_.c_str(), user_.c_str(), password_.c_str(), database_.c_str(),
                          static_cast<unsigned int>(port_), nullptr, 0)) {
    platform::Trace("Connect to :%s db:%s failed!!", server_.c_str(), database_.c_str());
    // The handle from mysql_init is freed before the throw, and mysql_ stays null, so the object
    // stays closed.
    mysql_close(handle);
    ThrowError("connection to db failed");
  }
  platform::Trace("Connect to db %s ok!", database_.c_str());
  mysql_ = handle;
  open_ = true;
  // The count rises on open and again on close, so a statement handle made in an earlier session
  // never matches session_ again.
  ++session_;
  // The server thread id is read only after the connect succeeds. Kills sent later name that
  // thread.
  watch_ = std::make_unique<WatchedConnection>(KillTarget{server_.c_str(), user_.c_str(), password_.c_str(),
                                                          static_cast<unsigned int>(port_), mysql_thread_id(handle)},
                                               static_cast<int>(mysql_get_socket(handle)), readTimeout_);
  const std::string settings = SessionSettings(readTimeout_);
  // Even the settings query runs under a Call, so a server that hangs on it is cancelled like any
  // other call.
  WatchedConnection::Call call(*watch_);
  return mysql_real_query(mysql_, settings.c_str(), settings.size());
}

void IConnectionImpl::Close() {
  // Only an explicit close clears the reason. AfterFailure goes through CloseHandle and then sets
  // it, so later calls name the failure.
  closedBy_ = sstring();
  CloseHandle();
}

void IConnectionImpl::CloseHandle() {
  if (!open_) return;
  // The state is cleared before anything is closed, so code reached from the closes below sees a
  // connection that is already shut.
  open_ = false;
  MYSQL* handle = mysql_;
  mysql_ = nullptr;
  ++session_;
  rowsOf_ = nullptr;
  // The watch lets go of the socket before it closes.
  watch_.reset();
  mysql_close(handle);
  CloseWaitingStatements();
  platform::TraceText("``````connection db closed````");
}

MYSQL* IConnectionImpl::RequireOpen() const {
  if (mysql_) return mysql_;
  if (closedBy_.empty()) ThrowError("connection not open");
  ThrowError(sstring::ConcatText("connection closed after an error: ", closedBy_.c_str()).c_str());
}

void IConnectionImpl::RequireTurn(const IStatementImpl* user, int32_t code, const char* text) const {
  // A null holder or the caller itself passes. List passes nullptr, so it is refused while any
  // statement's rows are coming.
  if (rowsOf_ != nullptr && rowsOf_ != user) ThrowErrorCode(code, text);
}

void IConnectionImpl::ReleaseRows(const IStatementImpl* statement) {
  // A statement that does not hold the rows changes nothing, and the queued handles stay queued.
  if (rowsOf_ != statement || statement == nullptr) return;
  rowsOf_ = nullptr;
  CloseWaitingStatements();
}

void IConnectionImpl::CloseWaitingStatements() {
  std::vector<MYSQL_STMT*> waiting;
  // The member list is emptied before the loop, so no handle stays queued once the loop has closed
  // it.
  waiting.swap(closeWhenFree_);
  // A close that fails leaves the connection broken; its next call finds out.
  for (MYSQL_STMT* stmt : waiting) {
    if (watch_) {
      WatchedConnection::Call call(*watch_);
      mysql_stmt_close(stmt);
    } else {
      mysql_stmt_close(stmt);  // the connection is gone: only memory is left
    }
  }
}

int32_t IConnectionImpl::CloseStatement(MYSQL_STMT* stmt, const IStatementImpl* owner, uint64_t session) {
  // A handle from an earlier session, or one whose connection is closed, has no watched connection
  // to talk over. It is closed directly and its result is returned as it comes.
  if (session != session_ || !mysql_) return mysql_stmt_close(stmt);
  if (rowsOf_ != nullptr && rowsOf_ != owner) {
    // The owner is told 0 now. The real close happens in ReleaseRows or CloseHandle, and its
    // result is not reported.
    closeWhenFree_.push_back(stmt);
    return 0;
  }
  // Not refused past the page's time limit: the handle goes whatever happens, and with it
  // the rows it held. The client frees the handle whatever the result; the error stays on
  // the connection.
  int32_t result = 0;
  unsigned int code = 0;
  sstring text;
  {
    // The Call must end before AfterFailure, because AfterFailure may reset watch_, which the Call
    // refers to. The code and text are read inside this scope, while the handle still carries
    // them.
    WatchedConnection::Call call(*watch_);
    result = mysql_stmt_close(stmt);
    if (result != 0) {
      code = mysql_errno(mysql_);
      text = mysql_error(mysql_);
    }
  }
  if (result != 0) AfterFailure(code, text.c_str());
  // If AfterFailure closed the connection, rowsOf_ is already null and this returns at once.
  ReleaseRows(owner);
  return result;
}

void IConnectionImpl::AfterFailure(unsigned int code, const char* text) {
  // Errors that leave the protocol in a known place, such as a refused statement, keep the
  // connection open.
  if (!mysql_ || !LeavesStateUnknown(code)) return;
  // closedBy_ is never left empty after a failure, because an empty closedBy_ is what RequireOpen
  // and ClosedByFailure read as not closed by a failure.
  const sstring why(text != nullptr && *text != 0 ? text : "unknown error");
  // The kill goes first, because CloseHandle destroys watch_ and the kill target with it.
  watch_->KillServerSide();
  CloseHandle();
  closedBy_ = why;
}

sstring IConnectionImpl::FailureText(CancelReason reason, const char* text) const {
  const char* said = text != nullptr ? text : "";
  switch (reason) {
    case CancelReason::kTimeLimit:
      return sstring("page time limit exceeded");
    case CancelReason::kReadTimeout:
      // Example: with a read timeout of 30 and the client text "Query execution was interrupted",
      // the result is "statement cancelled: no answer within the read timeout of 30 s (Query
      // execution was interrupted)".
      return sstring::FromFormat("statement cancelled: no answer within the read timeout of %d s (%s)",
                                 watch_->readTimeoutSeconds(), said);
    case CancelReason::kNone:
      break;
  }
  return sstring(said);
}

int64_t IConnectionImpl::GetLastInsertID() {
  // The value is read fresh from the client on each call, and RequireOpen throws while the
  // connection is closed.
  lastInsertId_ = static_cast<int64_t>(mysql_insert_id(RequireOpen()));
  return lastInsertId_;
}

// The new values are used only by the next Open(). An open connection keeps the timeouts it was
// opened with.
void IConnectionImpl::SetTimeouts(int32_t connectSeconds, int32_t readSeconds, int32_t writeSeconds) {
  connectTimeout_ = connectSeconds;
  readTimeout_ = readSeconds;
  writeTimeout_ = writeSeconds;
}

IArray* IConnectionImpl::ListTables() { return List(ListKind::kTables, nullptr); }
IArray* IConnectionImpl::ListDatabases() { return List(ListKind::kDatabases, nullptr); }
// A null table name is sent as an empty one.
IArray* IConnectionImpl::ListFields(const char* table) { return List(ListKind::kFields, table ? table : ""); }

IArray* IConnectionImpl::List(ListKind kind, const char* table) {
  if (!base_) ThrowError("vybase not loaded");
  MYSQL* handle = RequireOpen();
  RequireTurn(nullptr, 1, kRowsPendingText);
  sobject<IArray> array(base_->CreateArray());
  if (!array) ThrowError("out of memory");
  MYSQL_RES* result = nullptr;
  const auto failure = RunCall(
      [&] {
        result = kind == ListKind::kTables      ? mysql_list_tables(handle, nullptr)
                 : kind == ListKind::kDatabases ? mysql_list_dbs(handle, nullptr)
                                                : mysql_list_fields(handle, table, nullptr);
        // A null result with no error code counts as success with nothing to list.
        return result == nullptr && mysql_errno(handle) != 0;
      },
      [&](unsigned int* code) {
        *code = mysql_errno(handle);
        return mysql_error(handle);
      });
  // The server's refusal (a table that does not exist) lists nothing; a connection that
  // broke or a call that was cancelled is an error.
  if (failure && (failure->cancelled || !mysql_)) ThrowError(failure->text.c_str());
  if (result) {
    try {
      if (kind == ListKind::kFields) {
        // A field list gives its names through the field descriptions. The other two lists give
        // one row per name, in the first column.
        while (MYSQL_FIELD* field = mysql_fetch_field(result)) {
          // An empty or missing name is stored as a null string rather than an empty text object.
          array->Add(VmDataImpl(VmString(field->name && *field->name ? NewTextObject(field->name) : nullptr)));
        }
      } else {
        while (MYSQL_ROW row = mysql_fetch_row(result)) {
          const char* text = row[0];
          array->Add(VmDataImpl(VmString(text && *text ? NewTextObject(text) : nullptr)));
        }
      }
    } catch (...) {
      // If Add or NewTextObject throws, the client result is freed before the exception goes on.
      mysql_free_result(result);
      throw;
    }
    mysql_free_result(result);
  }
  return AtCountZero(array.Leak());
}

_vm_data* IConnectionImpl::GetProp(_vm_data* out, const char* name) {
  if (auto* get = Members::kGetters.Reach(name)) return (*get)(*this, out);
  // Unknown property names throw on reading, but SetProp below ignores them on writing.
  ThrowUnknownProperty(GetTypeName(), name);
}

void IConnectionImpl::SetProp(const char* name, _vm_data value) {
  // A setter only stores the value; nothing reaches the server until the next Open().
  if (auto* set = Members::kSetters.Reach(name)) (*set)(*this, value);
}

_vm_data* IConnectionImpl::Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) {
  if (auto* method = Members::kMethods.Reach(name)) return (*method)(*this, out, argc, argv);
  ThrowUnknownMethod(GetTypeName(), name);
}
