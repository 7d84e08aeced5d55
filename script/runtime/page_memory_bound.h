// A run's memory bound: while a PageMemoryBound lives, every block its thread takes from
// the heap, in the engine, the libraries it runs with, or anything they call, counts
// against a bound of bytes. Past it the run fails with "out of memory" at its next call or
// loop turn, or sooner where code asks the bound before it makes a large block.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "common/page_memory.h"

class vybase;

class PageMemoryBound {
 public:
  // None for 0 or fewer bytes.
  PageMemoryBound(int64_t bytes, vybase* base);
  // The run counts against a meter its host bound for longer (null: none), which goes on
  // counting after the run; the run's stop and gate leave it when the run ends.
  PageMemoryBound(PageMemoryMeter* meter, vybase* base);
  ~PageMemoryBound();
  PageMemoryBound(const PageMemoryBound&) = delete;
  PageMemoryBound& operator=(const PageMemoryBound&) = delete;

  bool Exceeded() const { return meter_ && meter_->exceeded; }

  // While it lives, word is the call gate of the script run on this thread: the heap
  // counter closes it (0) once the run's bound passes, so that the run's next call stops.
  class CallGate {
   public:
    CallGate(std::atomic<int32_t>& word);
    ~CallGate();
    CallGate(const CallGate&) = delete;
    CallGate& operator=(const CallGate&) = delete;

   private:
    PageMemoryMeter* meter_;
    std::atomic<int32_t>* previous_ = nullptr;
  };

 private:
  void BindRun(vybase* base);

  PageMemoryMeter own_;
  PageMemoryMeter* meter_ = nullptr;
  vybase* base_ = nullptr;
  std::optional<page_memory::Binding> binding_;
  PageMemoryMeter* basePrevious_ = nullptr;
};
