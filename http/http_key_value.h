// An ordered map of texts: keys unique, byte for byte in the order of CompareText, or, for
// the names of HTTP headers, with ASCII letters in either case, in the order of CompareTextNoCase.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "common/contracts/vyhttp.h"

class CHttpKeyValue : public vyhttp_key_value {
 public:
  enum class KeyCase { kExact, kIgnored };

  explicit CHttpKeyValue(KeyCase keys = KeyCase::kExact) : ignoreCase_(keys == KeyCase::kIgnored) {}
  ~CHttpKeyValue() override;
  CHttpKeyValue(const CHttpKeyValue&) = delete;
  CHttpKeyValue& operator=(const CHttpKeyValue&) = delete;

  int32_t GetCount() override;
  const char* GetKey(int32_t index) override;
  const char* GetValue(int32_t index) override;
  const char* Get(const char* name) override;
  void Set(const char* name, const char* value) override;
  void Remove(const char* name) override;
  void Clear() override;

  // Set from bytes that need not be followed by a zero byte.
  void Put(std::string_view key, std::string_view value);
  // Set to a value of length bytes, none of them zero, that write(char*) writes in place:
  // a large value is made once, where it is kept.
  void SetWritten(const char* name, size_t length, const std::function<void(char*)>& write);
  // Room for entries, and texts of about textBytes in all, asked of the page's bound first.
  void Reserve(size_t entries, size_t textBytes);
  // The memory the store holds for its entries and texts.
  size_t HeldBytes() const { return entries_.capacity() * sizeof(Entry) + blockBytes_; }
  // Each key and value in order, without the bounds checks of reading them by index.
  template <class Visit>
  void ForEach(Visit visit) {
    Settle();
    for (const Entry& entry : entries_) visit(entry.key, entry.value);
  }

 private:
  struct Entry {
    const char* key;
    const char* value;
  };
  // The order of two keys in this store.
  int Compare(const char* a, const char* b) const;
  // The sorted entry with that key, or null.
  Entry* FindSorted(const char* key);
  // The same found by halving alone.
  Entry* Search(const char* key);
  // Sorts the arrivals into the entries, the later of two equal keys winning.
  void Settle() {
    if (sorted_ != entries_.size()) SettleArrivals();
  }
  void SettleArrivals();
  // A zero-terminated copy of the text among the store's own.
  const char* Keep(std::string_view text);
  // The same for a text known to hold no zero byte.
  const char* KeepWhole(std::string_view text);
  // Room for a text of length bytes among the store's own, its zero byte written.
  char* KeepRoom(size_t length);
  // A new block of size bytes for the texts to come.
  void AddBlock(size_t size);
  // A new block for a text of needed bytes and more.
  [[gnu::noinline]] void GrowBlocks(size_t needed);
  // Puts an entry whose texts are the store's own.
  void Insert(const Entry& entry);
  void FreeBlocks();

  // entries_[0, sorted_) is sorted with unique keys; the entries behind it arrived since, in
  // order, with keys not among the sorted ones. A parser fills a store with many keys in any
  // order: each arrival costs constant time, and they are sorted in when the store is next
  // read, so filling is n log n rather than quadratic.
  std::vector<Entry> entries_;
  size_t sorted_ = 0;
  // The texts live in blocks that never move, so that an entry costs no allocation of its
  // own; a text handed out stays valid until the store is cleared or deleted.
  char* lastBlock_ = nullptr;
  size_t blockFree_ = 0;
  size_t lastBlockSize_ = 0;
  size_t blockBytes_ = 0;  // of every block
  bool ignoreCase_;
};
