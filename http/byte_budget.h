// Bytes held by the whole server against a limit: shared by the network threads, and
// carried by requests, which give back their share when they go on whatever thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class ByteBudget {
 public:
  explicit ByteBudget(int64_t limit) : limit_(limit) {}
  ByteBudget(const ByteBudget&) = delete;
  ByteBudget& operator=(const ByteBudget&) = delete;

  // A negative count gives bytes back.
  void Charge(int64_t bytes) { used_.fetch_add(bytes, std::memory_order_relaxed); }
  bool Exceeded() const { return used_.load(std::memory_order_relaxed) > limit_; }
  int64_t GetUsed() const { return used_.load(std::memory_order_relaxed); }

 private:
  const int64_t limit_;
  std::atomic<int64_t> used_{0};
};

// One holder's share of a budget, given back when it goes or changes.
class BudgetShare {
 public:
  BudgetShare() = default;
  ~BudgetShare() { Set(0); }
  BudgetShare(const BudgetShare&) = delete;
  BudgetShare& operator=(const BudgetShare&) = delete;

  void Attach(const std::shared_ptr<ByteBudget>& budget) {
    Set(0);
    // A reused holder mostly meets its budget again: no count to touch.
    if (budget_ != budget) budget_ = budget;
  }
  // The share becomes bytes.
  void Set(int64_t bytes) {
    if (budget_ && bytes != bytes_) budget_->Charge(bytes - bytes_);
    bytes_ = bytes;
  }

 private:
  std::shared_ptr<ByteBudget> budget_;
  int64_t bytes_ = 0;
};
