// Visit rows written off the answering path. A worker queues the row of the request it
// answered and goes on; a writer thread of its own stores the queue in the visit database,
// many rows to a transaction on a connection it keeps, so a slow or stalled database delays
// no answer. A row past the queue's bound is dropped and counted in the daily log, and so is
// a row the database refused or whose transaction did not commit: a row is counted as not
// written only when it is not stored.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "common/contracts/vydb.h"
#include "common/counted.h"
#include "common/sstring.h"
#include "server/visit_log.h"
#include "server/visit_table.h"

// The bytes of the queued rows' texts, which requests may make large.
constexpr int64_t kVisitQueueBytes = 64LL * 1024 * 1024;

struct VisitDatabase {
  sstring server;
  sstring database;
  sstring user;
  sstring password;
};

class VisitWriter {
 public:
  VisitWriter() = default;
  // Stops the writer as Stop does.
  ~VisitWriter();
  VisitWriter(const VisitWriter&) = delete;
  VisitWriter& operator=(const VisitWriter&) = delete;

  // Queues the row; past the bound (limit rows, or kVisitQueueBytes of texts) it is dropped
  // and counted. The first row after a start starts the writer, which writes to `target`
  // through `db` until it is stopped.
  void Queue(VisitRecord record, vydb* db, const VisitDatabase& target, int32_t limit);
  // Ends the writer once every queued row is stored or counted.
  void Stop();
  // For a start: the table's widths are read again and the counts start from zero.
  void Forget();

 private:
  // How a transaction of rows ended.
  struct Outcome {
    enum Kind { kStored, kNotStored, kNotKnown } kind = kStored;
    sstring reason;
    bool retry = false;  // the connection failed before the commit: a new one may do
  };

  void Run();
  void WriteBatch(std::vector<VisitRecord>& batch, bool stopping);
  Outcome TryBatch(std::vector<VisitRecord>& batch);
  IConnection& Connection();
  VisitColumnWidths Widths(IConnection& connection);
  void RunSql(IConnection& connection, const char* sql);
  bool InTransaction(IConnection& connection);
  void CountLost(const VisitRecord& record, const char* reason);
  void CountNotKnown(const VisitRecord& record, const char* reason);
  void CountDropped(int64_t dropped);
  // Waits up to the time unless a stop comes first.
  void Pause(int32_t milliseconds);

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<VisitRecord> queue_;
  int64_t queuedBytes_ = 0;
  int64_t dropped_ = 0;  // since the writer last counted them
  bool stopping_ = false;
  bool running_ = false;
  std::thread thread_;
  vydb* db_ = nullptr;
  VisitDatabase target_;

  // The writer thread's.
  sobject<IConnection> connection_;
  std::optional<VisitColumnWidths> widths_;
  bool unreachable_ = false;  // while stopping, once the database could not be reached
  // Since the start; written by the writer thread, and by Forget while it does not run.
  int64_t lost_ = 0;
  int64_t notKnown_ = 0;
};
