// Statement: prepare, parameters, execution and the script members.
#include "libs/db/statement_object.h"

#include <utility>

#include "common/member_table.h"
#include "common/script_exception.h"
#include "common/value_rules.h"
#include "libs/db/connection_object.h"
#include "platform/trace.h"

namespace {

// Given to RequireTurn as the code of the error it raises when another statement still holds rows;
// PrepareFailureReason names the same number CR_COMMANDS_OUT_OF_SYNC.
constexpr int32_t kCommandsOutOfSync = 2014;

// Four client error numbers get a fixed name; any other code falls back to the statement's own
// error text.
const char* PrepareFailureReason(unsigned int code, MYSQL_STMT* stmt) {
  switch (code) {
    case 2014: return "CR_COMMANDS_OUT_OF_SYNC";
    case 2008: return "out of memory";
    case 2006: return "CR_SERVER_GONE_ERROR";
    case 2013: return "CR_SERVER_LOST";
    default: return mysql_stmt_error(stmt);
  }
}

[[noreturn]] void ThrowStatementError(MYSQL_STMT* stmt) { ThrowError(mysql_stmt_error(stmt)); }

}  // namespace

// A name is looked up with Reach against created_; kAnyObject lets Create run on the class object
// the root hands out.
struct IStatementImpl::Members {
  using M = MembersOf<IStatementImpl>;
  // Each method here but MoveNext answers the integer 1 on success, since failures throw instead.
  static _vm_data* One(_vm_data* out) {
    *out = VmInt(1);
    return out;
  }
  // Every method but Create, and every unknown name, needs a created statement.
  static constexpr auto kMethods = MakeMembers<M::Method>(
      {
          {"Create", MemberUse::kAnyObject,
           [](IStatementImpl&, _vm_data* out, int32_t, _vm_data*) {
             *out = VmObject(new IStatementImpl(true));
             // The new instance is marked created, unlike the class object from CreateStatement.
             return out;
           }},
          {"Prepare", MemberUse::kCreatedOnly,
           [](IStatementImpl& s, _vm_data* out, int32_t argc, _vm_data* argv) {
             // Needs the connection object and the SQL text; the SQL is turned to text by
             // ValueText, so a number is accepted too.
             if (argc < 2 || !argv) ThrowError("missing arg");
             const _vm_data& connection = argv[0];
             if (connection.type != VT_OBJECT || !connection.o) ThrowError("null connection");
             IConnection* c = ContractOf<IConnection>(connection.o);
             // ContractOf only checks the IConnection contract; Prepare also rejects a connection
             // this library did not make.
             if (!c) ThrowError("wrong datatype");
             s.Prepare(c, ValueText(argv[1]).c_str());
             return One(out);
           }},
          {"Push", MemberUse::kCreatedOnly,
           [](IStatementImpl& s, _vm_data* out, int32_t argc, _vm_data* argv) {
             // Arguments become parameters in call order, one "?" each; with no arguments nothing
             // is pushed.
             for (int32_t i = 0; i < argc; ++i) s.Push(argv[i]);
             return One(out);
           }},
          {"Exec", MemberUse::kCreatedOnly,
           [](IStatementImpl& s, _vm_data* out, int32_t, _vm_data*) {
             s.Exec();
             return One(out);
           }},
          {"MoveNext", MemberUse::kCreatedOnly,
           [](IStatementImpl& s, _vm_data* out, int32_t, _vm_data*) {
             *out = VmInt(s.MoveNext() ? 1 : 0);
             return out;
           }},
      },
      MemberUse::kCreatedOnly, "Statement not created!");
};

// Reset can throw a counted exception pointer; it is held for the trace and released, since a
// destructor must not throw.
IStatementImpl::~IStatementImpl() {
  // A failed close has already freed the handle; it is only reported.
  try {
    Reset();
  } catch (IScriptException* e) {
    e->AddRef();
    platform::Trace("%s", e->GetDescription());
    e->Release();
  } catch (...) {
  }
}

void IStatementImpl::Reset() {
  params_.clear();
  ClearResult();
  if (!stmt_) return;
  // stmt_ is cleared before the close, so a throwing close leaves no handle for a later Reset or
  // the destructor to close twice.
  MYSQL_STMT* stmt = stmt_;
  stmt_ = nullptr;
  // The client frees the handle whatever the result.
  const int32_t result = connectionImpl_->CloseStatement(stmt, this, session_);
  if (result != 0) {
    const sstring message =
        sstring::FromFormat("failed to close mysql statement,return %d,desc:unknown error", result);
    ThrowErrorCode(result, message.c_str());
  }
}

// result_ is nulled after freeing, so repeated calls free nothing twice.
void IStatementImpl::ClearResult() {
  rowCurrent_ = false;
  resultBinds_.clear();
  columns_.clear();
  columnCount_ = 0;
  if (result_) {
    mysql_free_result(result_);
    result_ = nullptr;
  }
}

int32_t IStatementImpl::Prepare(IConnection* connection, const char* sql) {
  // Closes any earlier handle and drops pushed parameters, so Push must come after Prepare.
  Reset();
  auto* impl = OwnObjectOf<IConnectionImpl>(connection);
  if (!impl) ThrowError(connection ? "wrong datatype" : "null connection");
  connection_ = connection;
  connectionImpl_ = impl;
  MYSQL* handle = impl->RequireOpen();
  // Nothing is sent: the rows of another statement come first.
  impl->RequireTurn(this, kCommandsOutOfSync, "failed to prepare mysql statement:CR_COMMANDS_OUT_OF_SYNC");
  // RequireReady compares this with the connection's later session to notice a close or reopen.
  session_ = impl->Session();
  stmt_ = mysql_stmt_init(handle);
  if (!stmt_) ThrowError("init mysql statement failed,out of memory");
  // sql_ keeps the text alive for the prepare call, which takes its pointer and length.
  sql_ = sql;
  const auto failure = impl->RunCall(
      [&] { return mysql_stmt_prepare(stmt_, sql_.c_str(), static_cast<unsigned long>(sql_.GetLength())) != 0; },
      [&](unsigned int* code) {
        // prepare itself answers 1; the reason is in the statement's error number.
        *code = mysql_stmt_errno(stmt_);
        return PrepareFailureReason(*code, stmt_);
      });
  if (!failure) return 0;
  const sstring message = sstring::ConcatText("failed to prepare mysql statement:", failure->text.c_str());
  // On success 0 is returned above; otherwise a code of 0 becomes 1, and, for example, 2013 throws
  // "failed to prepare mysql statement:CR_SERVER_LOST" with code 2013.
  ThrowErrorCode(failure->code != 0 ? static_cast<int32_t>(failure->code) : 1, message.c_str());
}

void IStatementImpl::Push(_vm_data value) {
  // The constructor binds the value, so an empty value throws and nothing is added.
  sobject<param_item> param(new param_item(value));
  params_.push_back(std::move(param));
}

MYSQL_STMT* IStatementImpl::RequireReady() const {
  if (!stmt_) ThrowError("statement not prepared");
  if (connectionImpl_->Session() != session_) {
    // A failure that closed the connection is named.
    if (connectionImpl_->ClosedByFailure()) connectionImpl_->RequireOpen();
    ThrowError("connection closed since prepare");
  }
  return stmt_;
}

// Parameters are kept after execution, so Exec can run again with the same values.
void IStatementImpl::Exec() {
  MYSQL_STMT* stmt = RequireReady();
  const unsigned long count = mysql_stmt_param_count(stmt);
  // "SELECT ?, ?" with one pushed value fails here, before anything is sent.
  if (count != params_.size()) ThrowError("missing mysql param");
  connectionImpl_->RequireTurn(this, 1, kRowsPendingText);
  ClearResult();
  if (count > 0) {
    std::vector<MYSQL_BIND> binds;
    binds.reserve(count);
    // The client needs one contiguous array; each copied binding still points into its
    // param_item's buffers, which params_ keeps alive.
    for (const sobject<param_item>& param : params_) binds.push_back(param->Binding());
    if (mysql_stmt_bind_param(stmt, binds.data())) ThrowStatementError(stmt);
  }
  // The client reads this statement's rows still coming before it sends the execution.
  CancelReason cancelled = CancelReason::kNone;
  const auto failure = connectionImpl_->RunCall([&] { return mysql_stmt_execute(stmt) != 0; },
                                                [&](unsigned int* code) {
                                                  *code = mysql_stmt_errno(stmt);
                                                  return mysql_stmt_error(stmt);
                                                },
                                                &cancelled);
  if (failure) {
    connectionImpl_->ReleaseRows(this);
    ThrowError(failure->text.c_str());
  }
  // A change that was answered is made, cancelled or not.
  if (mysql_stmt_field_count(stmt) == 0) {
    connectionImpl_->ReleaseRows(this);
    return;
  }
  // Until released, the connection's RequireTurn refuses other statements.
  connectionImpl_->HoldRows(this);
  // A query the kill ended: its answer began before the kill, and the kill's error follows.
  if (cancelled != CancelReason::kNone) {
    const sstring message = connectionImpl_->FailureText(cancelled, "Query execution was interrupted");
    DropRows(stmt);
    ThrowError(message.c_str());
  }
  ReadResultColumns();
}

// Fetches until the client answers MYSQL_NO_DATA or 1; a truncated fetch still counts as a row.
void IStatementImpl::DropRows(MYSQL_STMT* stmt) {
  int result = 0;
  unsigned int code = 0;
  sstring text;
  {
    WatchedConnection::Call call(connectionImpl_->Watch());
    do {
      result = mysql_stmt_fetch(stmt);
    } while (result == 0 || result == MYSQL_DATA_TRUNCATED);
    if (result == 1) {
      code = mysql_errno(connectionImpl_->Handle());
      text = mysql_error(connectionImpl_->Handle());
    }
  }
  // The error captured under the watched call is handed to AfterFailure only once that call's
  // scope has ended.
  if (result == 1) connectionImpl_->AfterFailure(code, text.c_str());
  connectionImpl_->ReleaseRows(this);
}

// No properties exist, so any name throws, a different message when unprepared.
_vm_data* IStatementImpl::GetProp(_vm_data*, const char* name) {
  if (!stmt_) ThrowError("null statement");
  ThrowUnknownProperty(GetTypeName(), name);
}

_vm_data* IStatementImpl::Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) {
  // A found method runs on this object; otherwise the name is reported as unknown.
  if (auto* method = Members::kMethods.Reach(name, created_)) return (*method)(*this, out, argc, argv);
  ThrowUnknownMethod(GetTypeName(), name);
}
