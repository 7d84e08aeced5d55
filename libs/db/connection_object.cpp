// Connection: opening and closing, the script members and the lists.
#include "libs/db/connection_object.h"

#include <mysql.h>

#include <algorithm>

#include "common/member_table.h"
#include "common/script_exception.h"
#include "common/value_rules.h"
#include "common/vm_data.h"
#include "platform/trace.h"

namespace {

// The session's character set; gbk holds everything gb2312 does.
constexpr char kSetNames[] = "SET NAMES gbk";

unsigned int Seconds(int32_t value) { return static_cast<unsigned int>(std::max(value, 0)); }

}  // namespace

struct IConnectionImpl::Members {
  using M = MembersOf<IConnectionImpl>;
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
         const sstring table = ValueText(RequireArg(argc, argv));
         *out = VmObject(c.ListFields(table.c_str()));
         return out;
       }},
  });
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
  if (auto* get = Members::kGetters.Reach(name)) return (*get)(*this, out);
  ThrowUnknownProperty(GetTypeName(), name);
}

void IConnectionImpl::SetProp(const char* name, _vm_data value) {
  if (auto* set = Members::kSetters.Reach(name)) (*set)(*this, value);
}

_vm_data* IConnectionImpl::Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) {
  if (auto* method = Members::kMethods.Reach(name)) return (*method)(*this, out, argc, argv);
  ThrowUnknownMethod(GetTypeName(), name);
}
