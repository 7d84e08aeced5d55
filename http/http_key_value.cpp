#include "http/http_key_value.h"

#include <algorithm>
#include <cstring>

#include "common/page_memory.h"
#include "common/sstring.h"
#include "platform/letter_case.h"

namespace {

// Most stores hold a few short texts; a large one grows its blocks up to this size.
constexpr size_t kFirstBlockBytes = 256;
constexpr size_t kLargestBlockBytes = 64 * 1024;
constexpr size_t kFirstEntries = 8;
// A cleared store keeps its newest block up to this size and room for this many entries,
// so that a store filled and cleared again and again allocates nothing.
constexpr size_t kKeptBlockBytes = 4096;
constexpr size_t kKeptEntries = 64;

std::string_view ViewOf(const char* text) { return text != nullptr ? std::string_view(text) : std::string_view(); }

}  // namespace

inline int CHttpKeyValue::Compare(const char* a, const char* b) const {
  if (!ignoreCase_) return CompareText(a, b);
  // Keys are never null here. An empty one sorts first, as CompareTextNoCase has it; the rest
  // is compared inline, since every request's headers are looked up by name several times.
  if (*a == 0 || *b == 0) return (*a != 0) - (*b != 0);
  return platform::CompareNoCase(a, b);
}

const char* CHttpKeyValue::Keep(std::string_view text) {
  // A text ends at its first zero byte, as every reader sees it.
  if (const void* zero = text.empty() ? nullptr : std::memchr(text.data(), 0, text.size())) {
    text = text.substr(0, static_cast<size_t>(static_cast<const char*>(zero) - text.data()));
  }
  return KeepWhole(text);
}

const char* CHttpKeyValue::KeepWhole(std::string_view text) {
  if (text.empty()) return "";
  char* at = KeepRoom(text.size());
  std::memcpy(at, text.data(), text.size());
  return at;
}

void CHttpKeyValue::AddBlock(size_t size) {
  // Each block begins with the one before it, so that keeping blocks needs no list of its own.
  char* block = new char[sizeof(char*) + size];
  std::memcpy(block, &lastBlock_, sizeof(char*));
  lastBlock_ = block;
  lastBlockSize_ = size;
  blockFree_ = size;
  blockBytes_ += size;
}

void CHttpKeyValue::Reserve(size_t entries, size_t textBytes) {
  // Each text with its zero byte.
  const size_t room = textBytes + entries;
  const size_t moreEntries = entries_.size() + entries > entries_.capacity() ? entries_.size() + entries : 0;
  page_memory::CheckRoom(moreEntries * sizeof(Entry) + (room > blockFree_ ? room : 0));
  if (moreEntries > 0) entries_.reserve(moreEntries);
  if (room > blockFree_) AddBlock(std::max(room, kFirstBlockBytes));
}

void CHttpKeyValue::GrowBlocks(size_t needed) {
  AddBlock(std::max(needed, std::clamp(lastBlockSize_ * 2, kFirstBlockBytes, kLargestBlockBytes)));
}

char* CHttpKeyValue::KeepRoom(size_t length) {
  const size_t needed = length + 1;
  // Out of line: every header's texts come here, and a new block is rare.
  if (needed > blockFree_) [[unlikely]] GrowBlocks(needed);
  char* at = lastBlock_ + sizeof(char*) + (lastBlockSize_ - blockFree_);
  at[length] = 0;
  blockFree_ -= needed;
  return at;
}

CHttpKeyValue::Entry* CHttpKeyValue::FindSorted(const char* key) {
  if (sorted_ == 0) return nullptr;
  // A parser's keys mostly come in order or in reverse: those are told without a search.
  Entry& last = entries_[sorted_ - 1];
  const int afterLast = Compare(key, last.key);
  if (afterLast >= 0) return afterLast == 0 ? &last : nullptr;
  const int beforeFirst = Compare(key, entries_.front().key);
  if (beforeFirst <= 0) return beforeFirst == 0 ? &entries_.front() : nullptr;
  return Search(key);
}

CHttpKeyValue::Entry* CHttpKeyValue::Search(const char* key) {
  size_t low = 0;
  size_t high = sorted_;
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    const int order = Compare(key, entries_[middle].key);
    if (order == 0) return &entries_[middle];
    if (order < 0) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return nullptr;
}

void CHttpKeyValue::SettleArrivals() {
  const auto before = [this](const Entry& a, const Entry& b) { return Compare(a.key, b.key) < 0; };
  auto arrivals = entries_.begin() + static_cast<std::ptrdiff_t>(sorted_);
  std::stable_sort(arrivals, entries_.end(), before);
  // Of a run of equal keys, keep the last to arrive.
  auto kept = arrivals;
  for (auto it = arrivals; it != entries_.end(); ++it) {
    auto next = it + 1;
    if (next != entries_.end() && !before(*it, *next)) continue;
    *kept++ = *it;
  }
  entries_.erase(kept, entries_.end());
  std::inplace_merge(entries_.begin(), arrivals, entries_.end(), before);
  sorted_ = entries_.size();
}

int32_t CHttpKeyValue::GetCount() {
  Settle();
  return static_cast<int32_t>(entries_.size());
}

const char* CHttpKeyValue::GetKey(int32_t index) {
  if (index < 0 || index >= GetCount()) return nullptr;
  return entries_[static_cast<size_t>(index)].key;
}

const char* CHttpKeyValue::GetValue(int32_t index) {
  if (index < 0 || index >= GetCount()) return nullptr;
  return entries_[static_cast<size_t>(index)].value;
}

const char* CHttpKeyValue::Get(const char* name) {
  if (name == nullptr || *name == 0) return nullptr;
  Settle();
  const Entry* entry = Search(name);
  return entry != nullptr ? entry->value : nullptr;
}

// A text read up to its zero byte holds none: it is copied without looking again.
void CHttpKeyValue::Set(const char* name, const char* value) {
  // Both are copied before the entries change: either may be a text of this store.
  Insert({KeepWhole(ViewOf(name)), KeepWhole(ViewOf(value))});
}

void CHttpKeyValue::Put(std::string_view key, std::string_view value) { Insert({Keep(key), Keep(value)}); }

void CHttpKeyValue::SetWritten(const char* name, size_t length, const std::function<void(char*)>& write) {
  const char* key = KeepWhole(ViewOf(name));
  if (length == 0) return Insert({key, ""});
  char* value = KeepRoom(length);
  write(value);
  Insert({key, value});
}

void CHttpKeyValue::Insert(const Entry& entry) {
  // Room for a usual set of headers at once rather than by doubling from one.
  if (entries_.capacity() == 0) entries_.reserve(kFirstEntries);
  // Keys mostly come in order: one comparison tells the key is new and goes last.
  if (sorted_ == entries_.size() && (sorted_ == 0 || Compare(entries_.back().key, entry.key) < 0)) {
    entries_.push_back(entry);
    ++sorted_;
    return;
  }
  if (Entry* same = FindSorted(entry.key)) {
    // The later name stands with its value, as when the two meet among the arrivals.
    *same = entry;
    return;
  }
  entries_.push_back(entry);
  // Repeated keys wait among the arrivals too: settling once they outnumber the sorted
  // entries keeps them bounded and the total cost n log n.
  if (entries_.size() - sorted_ > std::max<size_t>(sorted_, 64)) Settle();
}

void CHttpKeyValue::Remove(const char* name) {
  if (name == nullptr || *name == 0) return;
  Settle();
  if (Entry* entry = Search(name)) {
    entries_.erase(entries_.begin() + (entry - entries_.data()));
    --sorted_;
  }
}

CHttpKeyValue::~CHttpKeyValue() { FreeBlocks(); }

void CHttpKeyValue::FreeBlocks() {
  while (lastBlock_ != nullptr) {
    char* before;
    std::memcpy(&before, lastBlock_, sizeof(char*));
    delete[] lastBlock_;
    lastBlock_ = before;
  }
}

void CHttpKeyValue::Clear() {
  if (entries_.capacity() > kKeptEntries) {
    std::vector<Entry>().swap(entries_);
  } else {
    entries_.clear();
  }
  sorted_ = 0;
  char* kept = lastBlockSize_ <= kKeptBlockBytes ? lastBlock_ : nullptr;
  if (kept != nullptr) std::memcpy(&lastBlock_, kept, sizeof(char*));
  FreeBlocks();
  if (kept == nullptr) {
    blockFree_ = 0;
    lastBlockSize_ = 0;
    blockBytes_ = 0;
    return;
  }
  blockBytes_ = lastBlockSize_;
  // Now the first block: none before it.
  char* const none = nullptr;
  std::memcpy(kept, &none, sizeof none);
  lastBlock_ = kept;
  blockFree_ = lastBlockSize_;
}
