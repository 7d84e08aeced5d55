// Connection: opening and closing, the script members and the lists.
#include "libs/db/connection_object.h"

#include <mysql.h>

#include <algorithm>

#include "common/script_exception.h"
#include "common/value_rules.h"
#include "common/vm_data.h"
#include "platform/trace.h"

namespace {

// The session's character set; gbk holds everything gb2312 does.
constexpr char kSetNames[] = "SET NAMES gbk";

unsigned int Seconds(int32_t value) { return static_cast<unsigned int>(std::max(value, 0)); }

}  // namespace

const ScriptProperty<IConnectionImpl> IConnectionImpl::kProperties[] = {
    {"Server", &IConnectionImpl::ReadServer, &IConnectionImpl::WriteServer},
    {"Database", &IConnectionImpl::ReadDatabase, &IConnectionImpl::WriteDatabase},
    {"User", &IConnectionImpl::ReadUser, &IConnectionImpl::WriteUser},
    {"Password", &IConnectionImpl::ReadPassword, &IConnectionImpl::WritePassword},
    {"Port", &IConnectionImpl::ReadPort, &IConnectionImpl::WritePort},
    {"LastInsertID", &IConnectionImpl::ReadLastInsertID, nullptr},
    {"ConnectTimeout", &IConnectionImpl::ReadConnectTimeout, &IConnectionImpl::WriteConnectTimeout},
    {"ReadTimeout", &IConnectionImpl::ReadReadTimeout, &IConnectionImpl::WriteReadTimeout},
    {"WriteTimeout", &IConnectionImpl::ReadWriteTimeout, &IConnectionImpl::WriteWriteTimeout},
};

const ScriptMethod<IConnectionImpl> IConnectionImpl::kMethods[] = {
    {"Create", &IConnectionImpl::CallCreate},
    {"Open", &IConnectionImpl::CallOpen},
    {"Close", &IConnectionImpl::CallClose},
    {"ListTables", &IConnectionImpl::CallListTables},
    {"ListDatabases", &IConnectionImpl::CallListDatabases},
    {"ListFields", &IConnectionImpl::CallListFields},
};

IConnectionImpl::IConnectionImpl(vybase* base) : base_(base) {}

IConnectionImpl::~IConnectionImpl() { Close(); }

int32_t IConnectionImpl::Open() {
  Close();
  MYSQL* handle = mysql_init(nullptr);
  if (!handle) ThrowError("connection to db failed");
  const unsigned int connectTimeout = Seconds(connectTimeout_);
  const unsigned int readTimeout = Seconds(readTimeout_);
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
    mysql_close(handle);
    ThrowError("connection to db failed");
  }
  platform::Trace("Connect to db %s ok!", database_.c_str());
  mysql_ = handle;
  open_ = true;
  ++session_;
  return mysql_real_query(mysql_, kSetNames, sizeof(kSetNames) - 1);
}

void IConnectionImpl::Close() {
  if (!open_) return;
  open_ = false;
  MYSQL* handle = mysql_;
  mysql_ = nullptr;
  ++session_;
  mysql_close(handle);
  platform::TraceText("``````connection db closed````");
}

MYSQL* IConnectionImpl::RequireOpen() const {
  if (!mysql_) ThrowError("connection not open");
  return mysql_;
}

int64_t IConnectionImpl::GetLastInsertID() {
  lastInsertId_ = static_cast<int64_t>(mysql_insert_id(RequireOpen()));
  return lastInsertId_;
}

void IConnectionImpl::SetTimeouts(int32_t connectSeconds, int32_t readSeconds, int32_t writeSeconds) {
  connectTimeout_ = connectSeconds;
  readTimeout_ = readSeconds;
  writeTimeout_ = writeSeconds;
}

IArray* IConnectionImpl::ListTables() { return List(ListKind::kTables, nullptr); }
IArray* IConnectionImpl::ListDatabases() { return List(ListKind::kDatabases, nullptr); }
IArray* IConnectionImpl::ListFields(const char* table) { return List(ListKind::kFields, table ? table : ""); }

IArray* IConnectionImpl::List(ListKind kind, const char* table) {
  if (!base_) ThrowError("vybase not loaded");
  MYSQL* handle = RequireOpen();
  sobject<IArray> array(base_->CreateArray());
  if (!array) ThrowError("out of memory");
  MYSQL_RES* result = kind == ListKind::kTables    ? mysql_list_tables(handle, nullptr)
                      : kind == ListKind::kDatabases ? mysql_list_dbs(handle, nullptr)
                                                     : mysql_list_fields(handle, table, nullptr);
  if (result) {
    try {
      if (kind == ListKind::kFields) {
        while (MYSQL_FIELD* field = mysql_fetch_field(result)) {
          array->Add(VmDataImpl(VmString(field->name && *field->name ? NewTextObject(field->name) : nullptr)));
        }
      } else {
        while (MYSQL_ROW row = mysql_fetch_row(result)) {
          const char* text = row[0];
          array->Add(VmDataImpl(VmString(text && *text ? NewTextObject(text) : nullptr)));
        }
      }
    } catch (...) {
      mysql_free_result(result);
      throw;
    }
    mysql_free_result(result);
  }
  IArray* made = array.Leak();
  made->Unref();
  return made;
}

_vm_data* IConnectionImpl::GetProp(_vm_data* out, const char* name) {
  const ScriptProperty<IConnectionImpl>* property = FindMember(kProperties, name);
  if (!property) ThrowUnknownProperty(GetTypeName(), name);
  return (this->*property->get)(out);
}

void IConnectionImpl::SetProp(const char* name, _vm_data value) {
  const ScriptProperty<IConnectionImpl>* property = FindMember(kProperties, name);
  if (property && property->set) (this->*property->set)(value);
}

_vm_data* IConnectionImpl::Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) {
  const ScriptMethod<IConnectionImpl>* method = FindMember(kMethods, name);
  if (!method) ThrowUnknownMethod(GetTypeName(), name);
  return (this->*method->handler)(out, argc, argv);
}

_vm_data* IConnectionImpl::ReadServer(_vm_data* out) { return ReturnText(out, server_.c_str()); }
_vm_data* IConnectionImpl::ReadDatabase(_vm_data* out) { return ReturnText(out, database_.c_str()); }
_vm_data* IConnectionImpl::ReadUser(_vm_data* out) { return ReturnText(out, user_.c_str()); }
_vm_data* IConnectionImpl::ReadPassword(_vm_data* out) { return ReturnText(out, password_.c_str()); }

_vm_data* IConnectionImpl::ReadPort(_vm_data* out) {
  *out = VmInt(port_);
  return out;
}

_vm_data* IConnectionImpl::ReadLastInsertID(_vm_data* out) {
  *out = VmLong(GetLastInsertID());
  return out;
}

_vm_data* IConnectionImpl::ReadConnectTimeout(_vm_data* out) {
  *out = VmInt(connectTimeout_);
  return out;
}

_vm_data* IConnectionImpl::ReadReadTimeout(_vm_data* out) {
  *out = VmInt(readTimeout_);
  return out;
}

_vm_data* IConnectionImpl::ReadWriteTimeout(_vm_data* out) {
  *out = VmInt(writeTimeout_);
  return out;
}

void IConnectionImpl::WriteServer(const _vm_data& value) { SetServer(ValueText(value).c_str()); }
void IConnectionImpl::WriteDatabase(const _vm_data& value) { SetDatabase(ValueText(value).c_str()); }
void IConnectionImpl::WriteUser(const _vm_data& value) { SetUser(ValueText(value).c_str()); }
void IConnectionImpl::WritePassword(const _vm_data& value) { SetPassword(ValueText(value).c_str()); }
void IConnectionImpl::WritePort(const _vm_data& value) { port_ = ValueToInt(value); }
void IConnectionImpl::WriteConnectTimeout(const _vm_data& value) { connectTimeout_ = ValueToInt(value); }
void IConnectionImpl::WriteReadTimeout(const _vm_data& value) { readTimeout_ = ValueToInt(value); }
void IConnectionImpl::WriteWriteTimeout(const _vm_data& value) { writeTimeout_ = ValueToInt(value); }

_vm_data* IConnectionImpl::CallCreate(_vm_data* out, int32_t, _vm_data*) {
  *out = VmObject(new IConnectionImpl(base_));
  return out;
}

_vm_data* IConnectionImpl::CallOpen(_vm_data* out, int32_t, _vm_data*) {
  Open();
  *out = VmInt(1);
  return out;
}

_vm_data* IConnectionImpl::CallClose(_vm_data* out, int32_t, _vm_data*) {
  Close();
  *out = VmInt(1);
  return out;
}

_vm_data* IConnectionImpl::CallListTables(_vm_data* out, int32_t, _vm_data*) {
  *out = VmObject(ListTables());
  return out;
}

_vm_data* IConnectionImpl::CallListDatabases(_vm_data* out, int32_t, _vm_data*) {
  *out = VmObject(ListDatabases());
  return out;
}

_vm_data* IConnectionImpl::CallListFields(_vm_data* out, int32_t argc, _vm_data* argv) {
  const sstring table = ValueText(RequireArg(argc, argv));
  *out = VmObject(ListFields(table.c_str()));
  return out;
}
