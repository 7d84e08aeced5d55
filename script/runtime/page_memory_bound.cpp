#include "script/runtime/page_memory_bound.h"

#include "common/contracts/vybase.h"
#include "script/runtime/run_time_limit.h"

PageMemoryBound::PageMemoryBound(int64_t bytes, vybase* base) {
  if (bytes <= 0) return;
  own_.limit = bytes;
  meter_ = &own_;
  BindRun(base);
}

PageMemoryBound::PageMemoryBound(PageMemoryMeter* meter, vybase* base) {
  if (!meter) return;
  meter_ = meter;
  BindRun(base);
}

void PageMemoryBound::BindRun(vybase* base) {
  base_ = base;
  // Loops poll the same count as for overdue runs, so the bound costs them nothing more.
  meter_->stops = &RunTimeLimit::StoppedRuns();
  binding_.emplace(meter_);
  if (base_) basePrevious_ = base_->BindPageMemory(meter_);
}

PageMemoryBound::~PageMemoryBound() {
  if (!meter_) return;
  binding_.reset();
  if (base_) base_->BindPageMemory(basePrevious_);
  if (meter_->stopCounted) meter_->stops->fetch_sub(1, std::memory_order_relaxed);
  meter_->stopCounted = false;
  meter_->stops = nullptr;
}

PageMemoryBound::CallGate::CallGate(std::atomic<int32_t>& word) : meter_(page_memory::t_meter) {
  if (!meter_) return;
  previous_ = meter_->gate;
  meter_->gate = &word;
  if (page_memory::Passed()) word.store(0, std::memory_order_relaxed);
}

PageMemoryBound::CallGate::~CallGate() {
  if (!meter_) return;
  meter_->gate = previous_;
  // The bound may have passed while the inner run held the gate.
  if (previous_ && page_memory::Passed()) previous_->store(0, std::memory_order_relaxed);
}
