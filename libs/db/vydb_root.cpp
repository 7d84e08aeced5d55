// The root's operations and the library's start and end.
#include "libs/db/vydb_root.h"

#include <mysql.h>

#include "common/new_or_null.h"
#include "libs/db/call_watch.h"
#include "libs/db/connection_object.h"
#include "libs/db/statement_object.h"

vydbImpl::vydbImpl() {
  // The client's global state is set up once here, not lazily by the first
  // connection, which may be opened on any thread.
  mysql_library_init(0, nullptr, nullptr);
  base_ = baseModule_.LoadRoot<vybase>("vybase.dll", "get_vybase", reinterpret_cast<const void*>(&VydbRoot));
}

vydbImpl::~vydbImpl() {
  base_ = nullptr;
  FreeModule(baseModule_);
  mysql_library_end();
}

IScriptObject* vydbImpl::CreateConnection() { return NewOrNull<IConnectionImpl>(base_); }
IScriptObject* vydbImpl::CreateStatement() { return NewOrNull<IStatementImpl>(false); }
int64_t vydbImpl::BindCallDeadline(int64_t deadlineMs) { return ::BindCallDeadline(deadlineMs); }

namespace {
vydbImpl g_root;
}  // namespace

vydbImpl* VydbRoot() { return &g_root; }
