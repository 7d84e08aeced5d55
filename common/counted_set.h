// A set of pointers, each with how many times it was added: a row in the order they came
// (a removal moves the last entry into the gap), found through a hash index once there
// are more than a few, so that adding and removing one costs the same however many there
// are. Most sets hold one or two entries, which the row alone keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

template <class T>
class CountedSet {
 public:
  struct Entry {
    T* item;
    int32_t count;
  };

  void Add(T* item) {
    const size_t at = Find(item);
    if (at != kNone) {
      ++entries_[at].count;
      return;
    }
    entries_.push_back({item, 1});
    if (index_) {
      index_->emplace(item, entries_.size() - 1);
    } else if (entries_.size() > kUnindexed) {
      index_ = std::make_unique<std::unordered_map<T*, size_t>>();
      for (size_t i = 0; i < entries_.size(); ++i) index_->emplace(entries_[i].item, i);
    }
  }

  // Takes one off item's count; it leaves the set with its last. False when it is not there.
  bool Remove(T* item) {
    const size_t at = Find(item);
    if (at == kNone) return false;
    if (--entries_[at].count > 0) return true;
    if (index_) index_->erase(item);
    if (at + 1 != entries_.size()) {
      entries_[at] = entries_.back();
      if (index_) (*index_)[entries_[at].item] = at;
    }
    entries_.pop_back();
    return true;
  }

  size_t size() const { return entries_.size(); }
  const Entry& operator[](size_t i) const { return entries_[i]; }
  typename std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  typename std::vector<Entry>::const_iterator end() const { return entries_.end(); }

 private:
  static constexpr size_t kUnindexed = 8;
  static constexpr size_t kNone = SIZE_MAX;

  size_t Find(T* item) const {
    if (index_) {
      auto found = index_->find(item);
      return found == index_->end() ? kNone : found->second;
    }
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].item == item) return i;
    }
    return kNone;
  }

  std::vector<Entry> entries_;
  std::unique_ptr<std::unordered_map<T*, size_t>> index_;
};
