/*
 * Finds the database connection for the current request and keeps it in the request context.
 * GetCurConnection opens the application's own database first, and without a business table that
 * connection is the answer. Otherwise the customer code from the request picks a row of that table
 * in the own database, and OpenCustomerDatabase opens the server, database and user that the row
 * names. A script exception thrown on the way is traced and leaves the context without a
 * connection.
 */
#include "server/customer_connection.h"

#include <string>

#include "common/script_exception.h"
#include "common/value_conversions.h"
#include "platform/trace.h"
#include "server/db_objects.h"
#include "server/request_slot.h"
#include "server/server_state.h"
#include "server/sql_names.h"

namespace {

constexpr const char kCustomerCode[] = "__cc__";

// A cookie wins. The query parameter is read only when no cookie of that name exists or the cookie
// is empty, and a code found in neither gives an empty text.
sstring CustomerCode(vyhttp_request* request) {
  vyhttp_key_value* cookies = request->GetCookies();
  const char* code = cookies != nullptr ? cookies->Get(kCustomerCode) : nullptr;
  if (code == nullptr || *code == '\0') {
    vyhttp_key_value* query = request->GetQueryParams();
    code = query != nullptr ? query->Get(kCustomerCode) : nullptr;
  }
  return sstring(code != nullptr ? code : "");
}

sstring Column(IStatement& row, const char* name) {
  _vm_data out = VmNull();
  row.GetColumnByName(&out, name);
  return ValueText(VmDataImpl(out));
}

sobject<IConnection> OpenCustomerDatabase(vydb* db, IConnection& own, const sstring& table, const sstring& code) {
  platform::Trace("根据cc取连接信息,__cc__=%s", code.c_str());
  sobject<IStatement> statement = NewStatement(db);
  if (!statement) ThrowError("cannot create a statement");
  // The table name is quoted and the code is bound as a parameter. Only the first matching row is
  // read, and no row gives a null connection.
  const std::string sql = "select * from " + QuotedSqlTableName(table.View()) + " where CustomCode=?";
  statement->Prepare(&own, sql.c_str());
  statement->Push(TextValue(code));
  statement->Exec();
  if (!statement->MoveNext()) return {};
  const sstring server = Column(*statement, "DBServer");
  const sstring database = Column(*statement, "Database");
  const sstring user = Column(*statement, "DBUser");
  sobject<IConnection> customer =
      NewConnection(db, server.c_str(), database.c_str(), user.c_str(), Column(*statement, "DBPassword").c_str());
  platform::Trace("准备连接到客户数据库,server=%s db=%s user=%s pwd=***", server.c_str(), database.c_str(),
                  user.c_str());
  if (!customer) ThrowError("cannot create a connection");
  customer->Open();
  return customer;
}

}  // namespace

IConnection* GetCurConnection(RequestContext& context) {
  if (IConnection* held = context.GetConnection()) return held;
  vyhttp_request* request = &RequireRequest();
  CVyApp* app = FindApp(Settings()->applications, request->GetAppName());
  vydb* db = Roots().db;
  if (app == nullptr || db == nullptr) return nullptr;
  try {
    sobject<IConnection> own = NewConnection(db, app->GetDatabaseServer().c_str(), app->GetDatabase().c_str(),
                                             app->GetDatabaseUser().c_str(), app->GetDatabasePassword().c_str());
    if (!own) ThrowError("cannot create a connection");
    own->Open();
    const sstring table = app->GetBusinessTable();
    if (table.empty()) {
      context.SetConnection(own.get());
      return own.get();
    }
    const sstring code = CustomerCode(request);
    // Nothing is stored when there is no code, so the next call opens the own database again.
    if (code.empty()) return nullptr;
    sobject<IConnection> customer = OpenCustomerDatabase(db, *own, table, code);
    context.SetConnection(customer.get());
  } catch (IScriptException* e) {
    sobject<IScriptException> held(e);
    const char* text = e->GetDescription();
    platform::Trace("GetCurConnection failed:%s", text != nullptr ? text : "");
  }
  return context.GetConnection();
}
