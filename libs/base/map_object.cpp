// Map members, collection and enumeration operations.
#include "libs/base/map_object.h"

#include <time.h>

#include <cstdint>
#include <optional>

#include "common/member_table.h"
#include "common/script_exception.h"
#include "common/script_string_impl.h"
#include "libs/base/release_queue.h"
#include "platform/random_bytes.h"
#include "common/value_rules.h"

namespace {

MapHashKeys DrawHashKeys() {
  MapHashKeys keys{};
  if (platform::RandomBytes(keys.words, sizeof keys.words)) return keys;
  // Without the system's random source: the clock and where the library and the stack lie,
  // which a visitor sees none of.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  uint64_t mixed = static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
  mixed ^= reinterpret_cast<uintptr_t>(&keys) ^ reinterpret_cast<uintptr_t>(&DrawHashKeys) << 17;
  for (uint64_t& word : keys.words) {
    // One step of splitmix64 per word.
    mixed += 0x9E3779B97F4A7C15u;
    uint64_t z = mixed;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    word = z ^ (z >> 31);
  }
  return keys;
}

_mapIterator* AsIterator(const _vm_data& v) {
  return v.type == VT_OBJECT ? OwnObjectOf<_mapIterator>(v.o) : nullptr;
}

// The key a value addresses: its text form, read without a new string where the
// value has one (a string, shared) or the text fits in a buffer (an int); a string
// is made only for a new entry.
class KeyText {
 public:
  explicit KeyText(const _vm_data& v) : probe_(Read(v)) {}
  KeyText(const KeyText&) = delete;
  KeyText& operator=(const KeyText&) = delete;

  const KeyBytes& Bytes() const { return probe_; }
  // The stored key: a long one shares the key's string where there is one.
  MapKey Key() {
    if (probe_.Bytes().size() <= MapKey::kInline) return MapKey(probe_);
    if (string_) {
      sstring shared;
      shared.AssignPointer(string_);
      return MapKey(std::move(shared), probe_);
    }
    return text_ && text_->get() ? MapKey(std::move(*text_), probe_) : MapKey(probe_);
  }

 private:
  KeyBytes Read(const _vm_data& v) {
    if (v.type == VT_INT) {
      char* end = digits_ + sizeof digits_;
      const char* begin = WriteDecimal(end, MagnitudeOf(v.i), v.i < 0);
      return KeyBytes(std::string_view(begin, static_cast<size_t>(end - begin)));
    }
    if (v.type == VT_STRING) {
      string_ = v.s;
      // The length a string keeps: no measuring of the text.
      const std::string_view text = StringView(string_);
      return KeyBytes(text.data() ? text : std::string_view(""));
    }
    text_.emplace(ValueText(v));
    return KeyBytes(text_->View());
  }

  char digits_[24];
  IScriptString* string_ = nullptr;
  std::optional<sstring> text_;  // made only for a key of another type: its end is a call
  KeyBytes probe_;  // last: made by Read, which fills the members above
};

}  // namespace

const MapHashKeys g_mapHashKeys = DrawHashKeys();

template <class MakeKey>
void IMapImpl::Store(const KeyBytes& probe, _vm_data value, MakeKey&& makeKey) {
  const uint64_t hash = probe.Hash();
  if (Entry* entry = index_.Find(hash, [&](const Entry& e) { return SameBytes(e.first, probe); })) {
    entry->second = value;
    return;
  }
  index_.ReserveOneMore();
  ChangeEntries();
  // The key is new: one walk down the tree finds its place.
  const auto made = entries_.emplace(makeKey(), value).first;
  index_.Add(hash, &*made);
}

void _mapIterator::Advance() {
  if (advanced_by_erase_) {
    advanced_by_erase_ = false;
    return;
  }
  if (!AtEnd()) ++position_;
}

void _mapIterator::MoveToRowPlace(uint32_t place) {
  if (!row_) return;
  position_ = place < row_->positions.size() ? row_->positions[place] : end_;
  advanced_by_erase_ = false;
}

MapEntries::node_type _mapIterator::EraseCurrent(MapEntries& entries) {
  if (AtEnd()) return {};
  MapEntries::node_type node = entries.extract(position_++);
  advanced_by_erase_ = true;
  return node;
}

IMapImpl::~IMapImpl() { Clear(); }

struct IMapImpl::Members {
  using M = MembersOf<IMapImpl>;
  static constexpr const char* kNotCreated = "non instanced map object";
  static constexpr auto kGetters = MakeMembers<M::Getter>(
      {
          {"Count", MemberUse::kCreatedOnly,
           [](IMapImpl& self, _vm_data* out) {
             *out = VmInt(self.GetCount());
             return out;
           }},
      },
      MemberUse::kCreatedOnly, kNotCreated);
  static constexpr auto kMethods = MakeMembers<M::Method>(
      {
          {"Create", MemberUse::kAnyObject,
           [](IMapImpl&, _vm_data* out, int32_t, _vm_data*) {
             *out = VmObject(new IMapImpl(true));
             return out;
           }},
          {"Exists", MemberUse::kCreatedOnly,
           [](IMapImpl& self, _vm_data* out, int32_t argc, _vm_data* argv) {
             // Asked on every lookup: the key is read in line, the missing one fails by the call.
             const _vm_data& key = argc > 0 ? argv[0] : RequireArg(argc, argv);
             *out = VmBool(self.Found(KeyText(key).Bytes()) != nullptr);
             return out;
           }},
      },
      MemberUse::kCreatedOnly, kNotCreated);
};

void IMapImpl::RequireCreated() const {
  if (!created_) ThrowError(Members::kNotCreated);
}

_vm_data* IMapImpl::GetProp(_vm_data* out, const char* name) {
  if (auto* get = Members::kGetters.Reach(name, created_)) return (*get)(*this, out);
  ThrowUnknownProperty(GetTypeName(), name);
}

void IMapImpl::SetProp(const char*, _vm_data) { RequireCreated(); }

void* IMapImpl::QueryContract(int32_t kind) {
  if (kind == CK_METHODS) {
    // No method runs script code for a key that is no object.
    static const auto methods =
        MethodsOf<IMapImpl, Members::kMethods, nullptr, [](const IMapImpl& map) { return map.created_; }>(true);
    return MethodsAnswer(methods);
  }
  return ScriptEnumableBase<IMap>::QueryContract(kind);
}

_vm_data* IMapImpl::Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) {
  if (auto* method = Members::kMethods.Reach(name, created_)) return (*method)(*this, out, argc, argv);
  ThrowUnknownMethod(GetTypeName(), name);
}

_vm_data* IMapImpl::GetArrayProp(_vm_data* out, _vm_data key) {
  const Entry* found = Found(KeyText(key).Bytes());
  if (!found) ThrowError("out of bound(map)");
  *out = found->second;
  return out;
}

void IMapImpl::SetArrayProp(_vm_data key, _vm_data value) {
  KeyText text(key);
  Store(text.Bytes(), value, [&] { return text.Key(); });
}

// Only ints and strings: their key text comes without a new string.
const _vm_data* IMapImpl::PeekElement(_vm_data key) {
  if (key.type != VT_INT && key.type != VT_STRING) return nullptr;
  const Entry* found = Found(KeyText(key).Bytes());
  return found ? &found->second : nullptr;
}

_vm_data* IMapImpl::PlainElement(_vm_data key) {
  if (key.type != VT_INT && key.type != VT_STRING) return nullptr;
  Entry* found = Found(KeyText(key).Bytes());
  if (!found || HoldsReference(found->second)) return nullptr;
  return &found->second;
}

const _vm_data* IMapImpl::PeekTextElement(const char* text, int32_t size) {
  const Entry* found = Found(KeyBytes(std::string_view(text, static_cast<size_t>(size))));
  return found ? &found->second : nullptr;
}

bool IMapImpl::StoreTextElement(const char* text, int32_t size, _vm_data value) {
  const KeyBytes probe(std::string_view(text, static_cast<size_t>(size)));
  Store(probe, value, [&] { return MapKey(probe); });
  return true;
}

void IMapImpl::Clear() {
  MapEntries old(entries_.get_allocator());
  ChangeEntries();
  old.swap(entries_);
  index_.Clear();
  // The keys go at once; the values through the release queue, which bounds how
  // deep maps holding maps are freed inside one another.
  std::vector<VmDataImpl> values;
  try {
    values.reserve(old.size());
  } catch (...) {
    // Called from the destructor: without room for the queue the values go at once.
    old.clear();
    return;
  }
  for (auto& entry : old) values.push_back(std::move(entry.second));
  old.clear();
  ReleaseValues(values);
}

_vm_data* IMapImpl::NewIterator(_vm_data* out, MapEntries::iterator position) {
  *out = VmObject(new _mapIterator(this, position, entries_.end()));
  return out;
}

std::shared_ptr<const MapWalkRow> IMapImpl::CurrentWalkRow() {
  std::shared_ptr<const MapWalkRow> current = walkRow_.load(std::memory_order_acquire);
  if (current) return current;
  auto row = std::make_shared<MapWalkRow>();
  row->values.reserve(entries_.size());
  row->positions.reserve(entries_.size());
  for (auto at = entries_.begin(); at != entries_.end(); ++at) {
    row->values.push_back(&at->second);
    row->positions.push_back(at);
  }
  row->shown = {row->values.data(), static_cast<uint32_t>(row->values.size())};
  std::shared_ptr<const MapWalkRow> made = std::move(row);
  // Another walk's row of the same entries may have come first: one row is shown.
  if (walkRow_.compare_exchange_strong(current, made, std::memory_order_acq_rel)) return made;
  return current;
}

_vm_data* IMapImpl::Iterator(_vm_data* out) {
  std::shared_ptr<const MapWalkRow> row = CurrentWalkRow();
  // Shown at once, so that the next change drops it whatever happens here.
  ShowWalkRow(&row->shown);
  *out = VmObject(new _mapIterator(this, entries_.begin(), entries_.end(), std::move(row)));
  return out;
}

_vm_data* IMapImpl::WalkPlace(_vm_data* out, _vm_data iterator, uint32_t place) {
  if (_mapIterator* it = AsIterator(iterator); it && it->BelongsTo(this)) it->MoveToRowPlace(place);
  *out = iterator;
  return out;
}

_vm_data* IMapImpl::NextIterator(_vm_data* out, _vm_data iterator) {
  if (_mapIterator* it = AsIterator(iterator)) it->Advance();
  *out = iterator;
  return out;
}

_vm_data* IMapImpl::Each(_vm_data* out, _vm_data iterator) {
  _mapIterator* it = AsIterator(iterator);
  if (!it || it->AtEnd()) return ReturnNull(out);
  *out = it->Position()->second;
  return out;
}

bool IMapImpl::IsEnd(_vm_data iterator) {
  _mapIterator* it = AsIterator(iterator);
  return !it || it->AtEnd();
}

void IMapImpl::RemoveIterator(_vm_data iterator) {
  _mapIterator* it = AsIterator(iterator);
  // Another map's iterator would unlink a node from the wrong tree.
  if (!it || !it->BelongsTo(this) || it->AtEnd()) return;
  ChangeEntries();
  index_.Remove(it->Position()->first.Hash(), &*it->Position());
  // Unlinked before the value is released, in case its release reaches this map.
  MapEntries::node_type node = it->EraseCurrent(entries_);
}

IScriptString* IMapImpl::GetKey(_vm_data iterator) {
  _mapIterator* it = AsIterator(iterator);
  if (!it || it->AtEnd()) return nullptr;
  return it->Position()->first.String();
}

_vm_data* IMapImpl::Find(_vm_data* out, const char* key) {
  return NewIterator(out, entries_.find(KeyBytes(key ? std::string_view(key) : std::string_view())));
}
