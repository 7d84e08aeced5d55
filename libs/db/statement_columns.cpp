// Statement results: the column map, moving through rows and reading columns as text.
#include "libs/db/statement_object.h"

#include <algorithm>
#include <memory>
#include <new>

#include "common/script_exception.h"
#include "common/value_rules.h"
#include "libs/db/connection_object.h"

namespace {

// Most columns fit at the first fetch; floating-point columns are only converted into
// the room given, so a first fetch without room would read them as empty.
constexpr unsigned long kFirstFetchRoom = 64;

// The client keeps the server's error for a failed row on the connection, its own
// errors on the statement.
const char* FetchFailure(MYSQL_STMT* stmt, MYSQL* connection, unsigned int* code) {
  const bool own = mysql_stmt_errno(stmt) != 0;
  *code = own ? mysql_stmt_errno(stmt) : mysql_errno(connection);
  const char* text = own ? mysql_stmt_error(stmt) : mysql_error(connection);
  return text && *text ? text : "failed to fetch mysql row";
}

bool KeyLess(const std::pair<sstring, int32_t>& a, const std::pair<sstring, int32_t>& b) {
  return sstring::Less(a.first, b.first);
}

}  // namespace

void IStatementImpl::ReadResultColumns() {
  result_ = mysql_stmt_result_metadata(stmt_);
  if (!result_) return;
  columnCount_ = static_cast<int32_t>(mysql_num_fields(result_));
  for (int32_t i = 0; i < columnCount_; ++i) {
    const MYSQL_FIELD* field = mysql_fetch_field(result_);
    sstring name(field ? field->name : "");
    columns_.emplace_back(std::move(name.ToLower()), i);
  }
  // Of two columns with one lower-cased name, the first keeps it.
  std::stable_sort(columns_.begin(), columns_.end(), KeyLess);
  columns_.erase(std::unique(columns_.begin(), columns_.end(),
                             [](const auto& a, const auto& b) { return !KeyLess(a, b) && !KeyLess(b, a); }),
                 columns_.end());
  // No buffers: a fetch only moves to the row; the columns are read on demand.
  resultBinds_.assign(static_cast<size_t>(columnCount_), MYSQL_BIND{});
  for (MYSQL_BIND& bind : resultBinds_) bind.buffer_type = MYSQL_TYPE_LONG_BLOB;
  if (mysql_stmt_bind_result(stmt_, resultBinds_.data())) ThrowError(mysql_stmt_error(stmt_));
}

bool IStatementImpl::MoveNext() {
  MYSQL_STMT* stmt = RequireReady();
  rowCurrent_ = false;
  // Rows that were all read, or dropped by a close or a failure, are not asked for again.
  if (!result_ || !connectionImpl_->HoldsRows(this)) return false;
  int result = 0;
  const auto failure = connectionImpl_->RunCall(
      [&] {
        result = mysql_stmt_fetch(stmt);
        // Truncation is the normal answer: the bindings have no room.
        return result != 0 && result != MYSQL_NO_DATA && result != MYSQL_DATA_TRUNCATED;
      },
      [&](unsigned int* code) { return FetchFailure(stmt, connectionImpl_->Handle(), code); });
  if (failure) {
    // A row that fails part-way (a subquery giving two rows, a lost connection) ends the
    // rows; the page hears why instead of taking it for the last row.
    connectionImpl_->ReleaseRows(this);
    ClearResult();
    ThrowError(failure->text.c_str());
  }
  if (result == MYSQL_NO_DATA) {
    // A procedure's further results keep the connection until the statement is closed.
    if (!mysql_stmt_more_results(stmt)) connectionImpl_->ReleaseRows(this);
    return false;
  }
  rowCurrent_ = true;
  return true;
}

_vm_data* IStatementImpl::GetColumn(_vm_data* out, int32_t position) {
  MYSQL_STMT* stmt = RequireReady();
  if (!rowCurrent_ || position < 0 || position >= columnCount_) return ReturnText(out, nullptr);
  char room[kFirstFetchRoom + 1];
  unsigned long length = 0;
  my_bool isNull = 0;
  MYSQL_BIND bind{};
  bind.buffer_type = MYSQL_TYPE_VAR_STRING;
  bind.buffer = room;
  bind.buffer_length = kFirstFetchRoom;
  bind.length = &length;
  bind.is_null = &isNull;
  const unsigned int column = static_cast<unsigned int>(position);
  if (mysql_stmt_fetch_column(stmt, &bind, column, 0)) ThrowError(mysql_stmt_error(stmt));
  if (isNull || length == 0) return ReturnText(out, nullptr);
  if (length < kFirstFetchRoom) {
    room[length] = '\0';
    return ReturnText(out, room);
  }
  std::unique_ptr<char[]> text(new (std::nothrow) char[length + 1]);
  if (!text) ThrowError("out of memory");
  bind.buffer = text.get();
  bind.buffer_length = length;
  if (mysql_stmt_fetch_column(stmt, &bind, column, 0)) ThrowError(mysql_stmt_error(stmt));
  text[length] = '\0';
  return ReturnText(out, text.get());
}

_vm_data* IStatementImpl::GetColumnByName(_vm_data* out, const char* name) {
  sstring key(name);
  key.ToLower();
  const std::pair<sstring, int32_t> wanted(key, 0);
  auto found = std::lower_bound(columns_.begin(), columns_.end(), wanted, KeyLess);
  if (found == columns_.end() || KeyLess(wanted, *found)) ThrowError("out of bound");
  return GetColumn(out, found->second);
}

IScriptString* IStatementImpl::GetColumnName(int32_t index) {
  if (index < 0 || index >= GetColumnCount()) return nullptr;
  return columns_[static_cast<size_t>(index)].first.get();
}
