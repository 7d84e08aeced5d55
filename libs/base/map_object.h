// Map: script values keyed by text, walked in the common library's text order.
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "common/script_object_impl.h"
#include "common/sstring.h"
#include "common/vm_data.h"
#include "common/contracts/vybase.h"
#include "libs/base/hashed_entries.h"
#include "libs/base/node_pool.h"

class IMapImpl;

// The keys of the map's hash, drawn once per process: without them a visitor cannot tell
// which keys share a slot, so keys chosen to collide cost what any keys cost.
struct MapHashKeys {
  uint64_t words[4];
};
extern const MapHashKeys g_mapHashKeys;

// The bytes of a key with its first eight bytes as one number that orders as the
// common library's text order does: big-endian, each byte's top bit flipped so that
// signed bytes compare as unsigned ones, and a short key padded with the flipped zero
// byte its end compares as. The empty key takes 0 so that it comes first; a tie (equal
// first eight bytes, or the empty key against eight 0x80 bytes) is settled on the bytes.
class KeyBytes {
 public:
  explicit KeyBytes(std::string_view bytes) : bytes_(bytes), head_(HeadOf(bytes)) {}
  std::string_view Bytes() const { return bytes_; }

 protected:
  // The same bytes, now kept at data.
  void Rebase(const char* data) { bytes_ = std::string_view(data, bytes_.size()); }

 public:

  // The same for equal bytes. Every step multiplies two words that each hold key bytes
  // mixed with a secret word, so no relation between keys carries over to their hashes
  // without the secret. Up to sixteen bytes the head and the last eight (which may overlap
  // it) are the words; a longer key folds each sixteen bytes into the seed first.
  uint64_t Hash() const {
    const uint64_t* key = g_mapHashKeys.words;
    const size_t size = bytes_.size();
    uint64_t seed = key[0];
    uint64_t a = head_;
    uint64_t b = head_;
    if (size > 16) {
      for (size_t at = 0; at + 16 < size; at += 16) seed = Folded(WordAt(at) ^ key[1], WordAt(at + 8) ^ seed);
      a = WordAt(size - 16);
      b = WordAt(size - 8);
    } else if (size > 8) {
      b = WordAt(size - 8);
    }
    return Folded(size ^ key[2], Folded(a ^ key[1], b ^ seed) ^ key[3]);
  }

  friend bool SameBytes(const KeyBytes& a, const KeyBytes& b) {
    const size_t size = a.bytes_.size();
    if (a.head_ != b.head_ || size != b.bytes_.size()) return false;
    // Up to eight bytes the head holds them all; up to sixteen, the last eight (which may
    // overlap the head) hold the rest, compared without a call.
    if (size <= 8) return true;
    if (size <= 16) return a.WordAt(size - 8) == b.WordAt(size - 8);
    return std::memcmp(a.bytes_.data() + 8, b.bytes_.data() + 8, size - 8) == 0;
  }

  friend int Compare(const KeyBytes& a, const KeyBytes& b) {
    if (a.head_ != b.head_) return a.head_ < b.head_ ? -1 : 1;
    // Keys of up to eight bytes with one head are one key, or the empty key and eight 0x80 bytes.
    if (a.bytes_.size() <= 8 && b.bytes_.size() <= 8) {
      return static_cast<int>(!a.bytes_.empty()) - static_cast<int>(!b.bytes_.empty());
    }
    return CompareTextBytes(a.bytes_, b.bytes_);
  }

 private:
  uint64_t WordAt(size_t at) const {
    uint64_t word;
    std::memcpy(&word, bytes_.data() + at, sizeof word);
    return word;
  }
  // The two halves of the whole product, one over the other.
  static uint64_t Folded(uint64_t a, uint64_t b) {
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
  }

  static uint64_t HeadOf(std::string_view bytes) {
    if (bytes.empty()) return 0;
    static_assert(std::endian::native == std::endian::little);
    return __builtin_bswap64(FirstBytes(bytes.data(), bytes.size())) ^ 0x8080808080808080u;
  }
  // The first min(size, 8) bytes as a little-endian number, zeros above them: loads of
  // fixed sizes that overlap, where a copy of a variable size would be a call.
  static uint64_t FirstBytes(const char* p, size_t size) {
    if (size >= 8) return Load<uint64_t>(p);
    if (size >= 4) {
      const uint64_t high = Load<uint32_t>(p + size - 4);
      return Load<uint32_t>(p) | high << ((size - 4) * 8);
    }
    const auto byte = [&](size_t i) { return static_cast<uint64_t>(static_cast<uint8_t>(p[i])) << (i * 8); };
    return byte(0) | byte(size / 2) | byte(size - 1);
  }
  template <class Word>
  static Word Load(const char* p) {
    Word word;
    std::memcpy(&word, p, sizeof word);
    return word;
  }

  std::string_view bytes_;
  uint64_t head_;
};

// A key: its bytes, kept in the key itself when they are few, else in a counted string,
// taken once so that ordering never asks the string object again (a shared string never
// changes). A short key's string is made only when it is asked for, which walks over
// keys do and lookups and stores never do.
class MapKey : public KeyBytes {
 public:
  static constexpr size_t kInline = 24;
  // A key of the probe's bytes.
  explicit MapKey(const KeyBytes& probe) : KeyBytes(probe) {
    if (Short()) {
      Keep();
    } else {
      Own(Copy(Bytes()));
    }
  }
  // A key of the probe's bytes, which text holds.
  MapKey(sstring text, const KeyBytes& probe) : KeyBytes(probe) {
    if (Short()) {
      Keep();
    } else {
      Own(text);
    }
  }
  MapKey(MapKey&& other) noexcept : KeyBytes(other), string_(other.string_.exchange(nullptr)) {
    if (Short()) Keep();
  }
  MapKey(const MapKey&) = delete;
  MapKey& operator=(const MapKey&) = delete;
  ~MapKey() {
    if (IScriptString* s = string_.load(std::memory_order_relaxed)) s->Release();
  }

  // Null for the empty text. Readers on several threads may ask at once: one string wins.
  IScriptString* String() const {
    IScriptString* s = string_.load(std::memory_order_acquire);
    if (s || Bytes().empty()) return s;
    const sstring fresh = Copy(Bytes());  // holds it until the key does
    IScriptString* made = fresh.get();
    if (!string_.compare_exchange_strong(s, made, std::memory_order_acq_rel)) return s;
    made->AddRef();
    return made;
  }

 private:
  bool Short() const { return Bytes().size() <= kInline; }
  // All the bytes, so that the key's bytes lie within its string whatever they hold.
  static sstring Copy(std::string_view bytes) {
    return sstring::Written(bytes.size(), [&](char* out) { std::memcpy(out, bytes.data(), bytes.size()); });
  }
  void Keep() {
    std::memcpy(bytes_, Bytes().data(), Bytes().size());
    Rebase(bytes_);
  }
  void Own(const sstring& text) {
    Rebase(text.c_str());
    text.get()->AddRef();
    string_.store(text.get(), std::memory_order_relaxed);
  }

  char bytes_[kInline];
  mutable std::atomic<IScriptString*> string_{nullptr};
};

// The common library's text order; keys are found by their bytes alone.
struct MapKeyOrder {
  using is_transparent = void;
  bool operator()(const KeyBytes& a, const KeyBytes& b) const { return Compare(a, b) < 0; }
};

using MapEntries =
    std::map<MapKey, VmDataImpl, MapKeyOrder, PoolAllocator<std::pair<const MapKey, VmDataImpl>>>;

// The entries in key order as a walk visits them: their values' records, shown to
// walks, and their positions, which an iterator moves to when its walk leaves the row.
struct MapWalkRow {
  std::vector<const _vm_data*> values;
  std::vector<MapEntries::iterator> positions;
  IScriptEnumable::WalkRow shown;  // the values
};

// A position in one map. Scripts only carry it between enumeration calls; it
// holds no reference to its map, so it must not outlive it.
class _mapIterator final : public ScriptObjectBase<IScriptObject> {
 public:
  _mapIterator(IMapImpl* owner, MapEntries::iterator position, MapEntries::iterator end,
               std::shared_ptr<const MapWalkRow> row = nullptr)
      : owner_(owner), position_(position), end_(end), row_(std::move(row)) {}

  const char* GetTypeName() override { return "_mapIterator"; }
  int32_t IsObject() override { return 0; }

  bool AtEnd() const { return position_ == end_; }
  bool BelongsTo(const IMapImpl* map) const { return owner_ == map; }
  MapEntries::iterator Position() const { return position_; }
  void Advance();
  // Erasing the entry leaves the iterator on the entry after it; the next
  // advance stays there, so a walk that removes as it goes visits every entry.
  // The node of the entry, unlinked, for the caller to drop.
  MapEntries::node_type EraseCurrent(MapEntries& entries);
  // To the place of the row the map showed when it made this iterator.
  void MoveToRowPlace(uint32_t place);

 private:
  IMapImpl* owner_;
  MapEntries::iterator position_;
  MapEntries::iterator end_;
  // Kept past changes to the map, which drop its row, so the walk can find its place.
  std::shared_ptr<const MapWalkRow> row_;
  bool advanced_by_erase_ = false;
};

class IMapImpl final : public ScriptEnumableBase<IMap> {
 public:
  explicit IMapImpl(bool created = false) : created_(created) {}
  ~IMapImpl() override;

  const char* GetTypeName() override { return "Map"; }
  _vm_data* GetProp(_vm_data* out, const char* name) override;
  void SetProp(const char* name, _vm_data value) override;
  _vm_data* Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) override;
  void* QueryContract(int32_t kind) override;

  _vm_data* GetArrayProp(_vm_data* out, _vm_data key) override;
  void SetArrayProp(_vm_data key, _vm_data value) override;
  int32_t GetCount() override { return static_cast<int32_t>(entries_.size()); }
  void Clear() override;
  void Add(_vm_data) override { ThrowNotImplementedCall(GetTypeName(), "Add"); }
  void Remove(_vm_data) override { ThrowNotImplementedCall(GetTypeName(), "Remove"); }

  _vm_data* Iterator(_vm_data* out) override;
  _vm_data* NextIterator(_vm_data* out, _vm_data iterator) override;
  _vm_data* Each(_vm_data* out, _vm_data iterator) override;
  bool IsEnd(_vm_data iterator) override;
  void RemoveIterator(_vm_data iterator) override;
  _vm_data* WalkPlace(_vm_data* out, _vm_data iterator, uint32_t place) override;

  const _vm_data* PeekElement(_vm_data key) override;
  _vm_data* PlainElement(_vm_data key) override;
  const _vm_data* PeekTextElement(const char* text, int32_t size) override;
  bool StoreTextElement(const char* text, int32_t size, _vm_data value) override;

  IScriptString* GetKey(_vm_data iterator) override;
  _vm_data* Find(_vm_data* out, const char* key) override;

 private:
  struct Members;  // the member table, beside the members
  using Entry = MapEntries::value_type;
  void RequireCreated() const;
  _vm_data* NewIterator(_vm_data* out, MapEntries::iterator position);
  Entry* Found(const KeyBytes& probe) const {
    return index_.Find(probe.Hash(), [&](const Entry& entry) { return SameBytes(entry.first, probe); });
  }
  // The value over the entry of the key, or a new entry whose key makeKey gives, made
  // only then.
  template <class MakeKey>
  void Store(const KeyBytes& probe, _vm_data value, MakeKey&& makeKey);
  // Before the entries change: walks on the row go on by calls.
  void ChangeEntries() {
    // A row made is shown before anything else can happen (see Iterator).
    if (!ShownWalkRow()) return;
    ShowWalkRow(nullptr);
    walkRow_.store(nullptr, std::memory_order_relaxed);
  }
  std::shared_ptr<const MapWalkRow> CurrentWalkRow();

  NodePool pool_;  // before the entries, which give their nodes back to it
  MapEntries entries_{MapKeyOrder(), MapEntries::allocator_type(&pool_)};
  HashedEntries<Entry> index_;  // every entry of entries_
  // Made by the first walk after a change; walks on several threads may ask at once.
  std::atomic<std::shared_ptr<const MapWalkRow>> walkRow_;
  bool created_;
};
