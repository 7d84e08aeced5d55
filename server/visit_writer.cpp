#include "server/visit_writer.h"

#include <utility>

#include "common/script_exception.h"
#include "common/value_conversions.h"
#include "platform/trace.h"
#include "server/db_objects.h"
#include "server/server_log.h"

namespace {

// Rows of one transaction: few enough that a batch costs little when it must be redone.
constexpr size_t kBatchRows = 500;
// A database that cannot be reached is tried again after this, while rows gather.
constexpr int32_t kRetryPauseMs = 1000;

int64_t RecordBytes(const VisitRecord& record) {
  return static_cast<int64_t>(sizeof record) + record.ip.GetLength() + record.method.GetLength() +
         record.url.GetLength() + record.agent.GetLength() + record.fromUrl.GetLength() +
         record.description.GetLength();
}

// What a VyDB failure said; other failures have no words of their own.
sstring FailureText() {
  try {
    throw;
  } catch (IScriptException* e) {
    sobject<IScriptException> held(e);
    const char* text = e->GetDescription();
    return sstring(text != nullptr ? text : "");
  } catch (...) {
    return sstring("unknown error");
  }
}

}  // namespace

VisitWriter::~VisitWriter() { Stop(); }

void VisitWriter::Queue(VisitRecord record, vydb* db, const VisitDatabase& target, int32_t limit) {
  const int64_t bytes = RecordBytes(record);
  std::lock_guard<std::mutex> guard(lock_);
  if (static_cast<int64_t>(queue_.size()) >= limit || bytes > kVisitQueueBytes - queuedBytes_) {
    ++dropped_;
    wake_.notify_one();
    return;
  }
  queue_.push_back(std::move(record));
  queuedBytes_ += bytes;
  if (!running_) {
    if (thread_.joinable()) thread_.join();
    db_ = db;
    target_ = target;
    stopping_ = false;
    running_ = true;
    thread_ = std::thread([this] { Run(); });
  }
  wake_.notify_one();
}

void VisitWriter::Stop() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void VisitWriter::Forget() {
  Stop();
  std::lock_guard<std::mutex> guard(lock_);
  widths_.reset();
  lost_ = 0;
  notKnown_ = 0;
}

void VisitWriter::Run() {
  std::unique_lock<std::mutex> lock(lock_);
  for (;;) {
    wake_.wait(lock, [this] { return !queue_.empty() || dropped_ > 0 || stopping_; });
    const int64_t dropped = std::exchange(dropped_, 0);
    std::vector<VisitRecord> batch;
    while (!queue_.empty() && batch.size() < kBatchRows) {
      queuedBytes_ -= RecordBytes(queue_.front());
      batch.push_back(std::move(queue_.front()));
      queue_.pop_front();
    }
    const bool stopping = stopping_;
    if (batch.empty() && dropped == 0 && stopping) break;
    lock.unlock();
    if (dropped > 0) CountDropped(dropped);
    if (!batch.empty()) WriteBatch(batch, stopping);
    lock.lock();
  }
  running_ = false;
  unreachable_ = false;
  lock.unlock();
  if (connection_) connection_->Close();
  connection_.Reset();
}

// Every row of the batch ends stored or counted.
void VisitWriter::WriteBatch(std::vector<VisitRecord>& batch, bool stopping) {
  if (stopping && unreachable_) {
    for (const VisitRecord& record : batch) CountLost(record, "the visit database could not be reached");
    return;
  }
  Outcome outcome = TryBatch(batch);
  // Rows whose transaction was cut short by the connection are tried once more, on a new one.
  if (outcome.kind == Outcome::kNotStored && outcome.retry && !stopping) outcome = TryBatch(batch);
  if (outcome.kind == Outcome::kStored) return;
  for (const VisitRecord& record : batch) {
    if (outcome.kind == Outcome::kNotStored) {
      CountLost(record, outcome.reason.c_str());
    } else {
      CountNotKnown(record, outcome.reason.c_str());
    }
  }
  if (connection_) return;
  if (stopping) {
    unreachable_ = true;
  } else {
    Pause(kRetryPauseMs);
  }
}

VisitWriter::Outcome VisitWriter::TryBatch(std::vector<VisitRecord>& batch) {
  IConnection* connection = nullptr;
  try {
    connection = &Connection();
  } catch (...) {
    connection_.Reset();
    return {Outcome::kNotStored, FailureText(), false};
  }
  // A failure that closes the connection leaves the transaction uncommitted: the server
  // rolls it back, so none of its rows is stored.
  const auto broken = [&](const sstring& reason) {
    connection_.Reset();
    return Outcome{Outcome::kNotStored, reason, true};
  };
  const VisitColumnWidths widths = Widths(*connection);
  if (!connection->IsOpen()) return broken(sstring("the connection closed while the table was read"));
  bool inserted = false;
  for (auto row = batch.begin(); row != batch.end();) {
    try {
      InsertVisitRow(db_, *connection, *row, widths);
      inserted = true;
      ++row;
      continue;
    } catch (...) {
      const sstring reason = FailureText();
      if (!connection->IsOpen()) return broken(reason);
      // The row alone is refused, unless the refusal ended the transaction (a deadlock).
      if (inserted && !InTransaction(*connection)) {
        return connection->IsOpen() ? Outcome{Outcome::kNotStored, reason, true} : broken(reason);
      }
      CountLost(*row, reason.c_str());
      row = batch.erase(row);
    }
  }
  try {
    RunSql(*connection, "commit");
  } catch (...) {
    const sstring reason = FailureText();
    if (connection->IsOpen()) {
      // The next batch starts a transaction of its own.
      try {
        RunSql(*connection, "rollback");
      } catch (...) {
        FailureText();
        connection_.Reset();
      }
      return {Outcome::kNotStored, reason, false};
    }
    // The commit was sent and no answer came: the rows may or may not be stored.
    connection_.Reset();
    return {Outcome::kNotKnown, reason, false};
  }
  return {};
}

// The writer's connection, opened on first use with transactions of its own: rows are stored
// when their commit is answered, and not at all when it is never sent.
IConnection& VisitWriter::Connection() {
  if (connection_ && connection_->IsOpen()) return *connection_;
  connection_ = NewConnection(db_, target_.server.c_str(), target_.database.c_str(), target_.user.c_str(),
                              target_.password.c_str());
  if (!connection_) ThrowError("cannot create a connection");
  connection_->Open();
  RunSql(*connection_, "set autocommit=0");
  return *connection_;
}

// The table's widths, read once a start; a table that cannot be read takes the rows of this
// batch uncut, and is read again for the next.
VisitColumnWidths VisitWriter::Widths(IConnection& connection) {
  if (widths_) return *widths_;
  try {
    widths_ = ReadVisitWidths(db_, connection);
    return *widths_;
  } catch (...) {
    FailureText();
    return NoVisitWidths();
  }
}

void VisitWriter::RunSql(IConnection& connection, const char* sql) {
  sobject<IStatement> statement = NewStatement(db_);
  if (!statement) ThrowError("cannot create a statement");
  statement->Prepare(&connection, sql);
  statement->Exec();
}

bool VisitWriter::InTransaction(IConnection& connection) {
  try {
    sobject<IStatement> statement = NewStatement(db_);
    if (!statement) return false;
    statement->Prepare(&connection, "select @@in_transaction");
    statement->Exec();
    if (!statement->MoveNext()) return false;
    _vm_data out = VmNull();
    statement->GetColumn(&out, 0);
    return ValueText(VmDataImpl(out)) == "1";
  } catch (...) {
    FailureText();
    return false;
  }
}

// A row the table did not take is counted where the site's keeper looks, with the
// request's method, the start of its URL and the client's address, to find it by.
void VisitWriter::CountLost(const VisitRecord& record, const char* reason) {
  platform::Trace("====> log visit failed:%s", reason);
  WriteServerLog(sstring::FromFormat("visit row not written (%lld since the start): %s %s",
                                     static_cast<long long>(++lost_), reason, VisitRequestText(record).c_str())
                     .c_str(),
                 2);
}

void VisitWriter::CountNotKnown(const VisitRecord& record, const char* reason) {
  WriteServerLog(sstring::FromFormat("visit row perhaps not written (%lld since the start): the commit got no "
                                     "answer: %s %s",
                                     static_cast<long long>(++notKnown_), reason, VisitRequestText(record).c_str())
                     .c_str(),
                 2);
}

void VisitWriter::CountDropped(int64_t dropped) {
  lost_ += dropped;
  WriteServerLog(sstring::FromFormat("visit rows not written (%lld since the start): the visit queue was full, "
                                     "%lld dropped",
                                     static_cast<long long>(lost_), static_cast<long long>(dropped))
                     .c_str(),
                 2);
}

void VisitWriter::Pause(int32_t milliseconds) {
  std::unique_lock<std::mutex> lock(lock_);
  wake_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return stopping_; });
}
