// Instances of script classes: one level per class of the chain, and the views
// through which this and super reach an instance at another level.
#pragma once

#include <atomic>
#include <cstdint>
#include <typeinfo>
#include <vector>

#include "common/counted.h"
#include "common/objarray.h"
#include "common/script_object_impl.h"
#include "common/sstring.h"
#include "common/vm_data.h"
#include "script/runtime/meta_class.h"
#include "script/runtime/meta_module.h"
#include "script/runtime/object_plan.h"

class CMetaClass;
class CMetaFunction;
class CScriptContext;
class ScriptRegistry;

// The members of one class of an instance's chain, in place in the instance's block.
class _ClassObjectInfo final {
 public:
  // A member variable: its name number in the level's module (kGone once its level is
  // emptied), its text and its value.
  static constexpr int32_t kGone = INT32_MIN;
  struct Member {
    int32_t name;
    const char* text;  // the module's
    VmDataImpl value;
  };
  // Public and private alike, ordered by text as a name map would be, so they are
  // emptied in that order; never grows, and is empty once the delete methods ran.
  class Members {
   public:
    Member* begin() const { return first_; }
    Member* end() const { return end_; }
    Member* data() const { return first_; }
    size_t size() const { return static_cast<size_t>(end_ - first_); }
    bool empty() const { return end_ == first_; }

   private:
    friend class _ClassObjectInfo;
    friend class ObjectBody;
    friend class _UserObject;
    Member* first_ = nullptr;
    Member* end_ = nullptr;
  };

  // The member's value, or null.
  VmDataImpl* Find(int32_t name);
  VmDataImpl* Find(const char* text);
  // No member is left; a record still in the block no longer answers to its name.
  void Empty() {
    for (Member& member : members) member.name = kGone;
    members.end_ = members.first_;
  }

  // The module of the class, held by the instance's block while the instance or a view
  // lives: its names number the members, and its code runs the methods, even after the
  // run that made it.
  CMetaModule* module = nullptr;
  const ScriptRegistry* registry = nullptr;  // the engine's, for a run made for a late call
  const CMetaClass* metaClass = nullptr;     // owned by module
  const CMetaFunction* destructor = nullptr;  // the class's public "delete"
  Members members;
};

// An instance's levels as its views see them too: pointers in, as the level list of
// an instance always was.
class LevelList {
 public:
  class Iterator {
   public:
    explicit Iterator(_ClassObjectInfo* at) : at_(at) {}
    _ClassObjectInfo* operator*() const { return at_; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

   private:
    _ClassObjectInfo* at_;
  };
  LevelList() = default;
  LevelList(_ClassObjectInfo* first, int32_t count) : first_(first), count_(count) {}
  int32_t GetCount() const { return count_; }
  _ClassObjectInfo* operator[](int32_t i) const { return first_ + i; }
  Iterator begin() const { return Iterator(first_); }
  Iterator end() const { return Iterator(first_ + count_); }

 private:
  _ClassObjectInfo* first_ = nullptr;
  int32_t count_ = 0;
};

class _UserObject;

// One block holds an instance, its levels and their members, so that making one takes
// one allocation. The instance and its views each hold the block; the last to go frees it.
class ObjectBody {
 public:
  ObjectBody(const ObjectBody&) = delete;
  ObjectBody& operator=(const ObjectBody&) = delete;

  // A block for an instance (count 0) of plan made by a run of module, its members null.
  static _UserObject* Make(const ObjectPlan& plan, CMetaModule* module, const ScriptRegistry* registry);
  // Where a block Make builds for plan keeps the record of its member-th member (among
  // all the instance's members): bytes from the block's start.
  static int32_t MemberOffset(const ObjectPlan& plan, int32_t member);
  void Hold() { holds_.fetch_add(1, std::memory_order_relaxed); }
  // Only the instance holds the block: no view can see its levels once the instance goes.
  bool Alone() const { return holds_.load(std::memory_order_acquire) == 1; }
  // Some level of the instance has a "delete" method.
  bool Destructs() const { return destructs_; }
  // The "delete" methods are the instance's end and run once, at a "using" block's end or
  // at the last release, whichever comes first: true for the first to ask only.
  bool TakeEnd() { return !ended_.exchange(true, std::memory_order_acq_rel); }
  // What the last Drop does, for a block that only its gone instance held and whose
  // records hold no reference: nothing of them to let go.
  inline void FreePlain();
  void Drop() {
    if (holds_.fetch_sub(1, std::memory_order_acq_rel) == 1) Free();
  }
  _UserObject* Instance();
  // Room in the block for one view, so that the view a constructor or a "delete" runs
  // on takes no allocation of its own: null when a view stands there already.
  void* TakeSpare() { return spareTaken_.exchange(true, std::memory_order_acquire) ? nullptr : Spare(); }
  void GiveBackSpare() { spareTaken_.store(false, std::memory_order_release); }
  void* Spare();

 private:
  ObjectBody(CMetaModule* module, int32_t levels, size_t size, bool destructs)
      : destructs_(destructs), levelCount_(levels), size_(size), module_(module) {}
  void Free();

  std::atomic<int32_t> holds_{1};
  std::atomic<bool> spareTaken_{false};
  bool destructs_;
  std::atomic<bool> ended_{false};
  int32_t levelCount_;
  size_t size_;  // of the whole block
  sobject<CMetaModule> module_;
};

// An instance (level 0, made by "new") or a view of one at another level. Views
// share the instance's levels but never hold the instance itself.
class _UserObject final : public IScriptObjectImpl {
 public:
  _UserObject() = default;
  ~_UserObject() override;

  // The last release of the constructed instance runs every level's "delete" before
  // the object goes. Never throws: an error of a "delete" becomes the releasing run's
  // pending error (CScriptContext::RaiseError). Inline: every call on an instance held
  // in a variable takes and gives back a reference.
  int32_t Release() override {
    const int32_t count = Unref();
    if (count == 0) [[unlikely]] Free();
    return count;
  }

  // The class named in "new", whatever the level.
  const char* GetTypeName() override;
  int32_t IsUserObject() override { return 1; }
  _vm_data* GetProp(_vm_data* out, const char* name) override;
  void SetProp(const char* name, _vm_data value) override;
  _vm_data* Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) override;
  // GetProp, SetProp and Call for nodes of a run of module, which give the name's
  // number as well; a level of another module is searched by text. Members are
  // searched from firstLevel on: GetProp and SetProp start at the object's own level,
  // `this` at level 0, as its view there would. The class's table is asked first.
  const _vm_data& ReadMember(const CMetaModule* module, int32_t name, const char* text, int32_t firstLevel) const {
    if (const VmDataImpl* value = firstLevel == 0 ? LinkedMember(module, name) : nullptr) return *value;
    if (const VmDataImpl* value = MemberAtLevel(module, name, firstLevel)) return *value;
    return Read({module, name, text}, firstLevel);
  }
  // The record ReadMember reads and WriteMember writes, found without any effect; null
  // when no level has the member.
  VmDataImpl* MemberRecord(const CMetaModule* module, int32_t name, const char* text, int32_t firstLevel) const {
    if (VmDataImpl* value = firstLevel == 0 ? LinkedMember(module, name) : nullptr) return value;
    if (VmDataImpl* value = MemberAtLevel(module, name, firstLevel)) return value;
    return FindMember({module, name, text}, firstLevel);
  }
  void WriteMember(const CMetaModule* module, int32_t name, const char* text, int32_t firstLevel,
                   const _vm_data& value) {
    VmDataImpl* member = firstLevel == 0 ? LinkedMember(module, name) : nullptr;
    if (!member) member = MemberAtLevel(module, name, firstLevel);
    if (member) {
      *member = value;
      return;
    }
    Write({module, name, text}, firstLevel, value);
  }
  // The member of a name number searched from level 0 on, found through the linked
  // table of the instance's class when every level is of module; null when the table
  // cannot tell (another module, a level already emptied by the delete methods) and
  // the search decides.
  VmDataImpl* LinkedMember(const CMetaModule* module, int32_t name) const {
    return EntryMember(LinkedMemberEntry(module, name), name);
  }
  // The member an entry LinkedMemberEntry gave names, or null (no entry, or its level
  // is emptied already).
  VmDataImpl* EntryMember(const MemberTable::Entry* entry, int32_t name) const {
    return entry ? MemberAt(entry->depth, entry->value.place, name) : nullptr;
  }
  // The entry of the linked table LinkedMember goes by, or null.
  const MemberTable::Entry* LinkedMemberEntry(const CMetaModule* module, int32_t name) const {
    const int32_t count = levels_.GetCount();
    if (count == 0) return nullptr;
    const _ClassObjectInfo* first = levels_[0];
    if (first->module != module) return nullptr;
    return first->metaClass->LinkedMember(name, module, count);
  }
  _vm_data* CallMethod(_vm_data* out, CScriptContext& context, int32_t name, const char* text, int32_t argc,
                       _vm_data* argv);
  // CallMethod for a call node, which keeps the value: a method of the run's own module
  // gives its value straight back, without handing it out at count 0 and taking it again.
  NodeValue CallMethodValue(CScriptContext& context, int32_t name, const char* text, int32_t argc, _vm_data* argv);
  // An instance called at its own level by a run of its module finds methods in
  // its class's linked table; null when the table has no answer and the levels decide.
  // Every level of an instance is of the module of the run that made it.
  const MethodTable::Entry* LinkedEntry(const CMetaModule* module, int32_t name) const {
    if (level_ != 0 || levels_.GetCount() == 0 || !module) return nullptr;
    const _ClassObjectInfo* first = levels_[0];
    if (first->module != module) return nullptr;
    return first->metaClass->LinkedMethod(name, module, levels_.GetCount());
  }
  const CMetaClass* ClassAt(int32_t level) const { return levels_[level]->metaClass; }
  // The class of level 0 when its tables describe this instance (CMetaClass::LinkedFor
  // held when it was made), else null.
  const CMetaClass* LinkedClass() const { return linkedClass_; }
  // The same for a call at the instance's own level: null for a view at another level.
  const CMetaClass* CallClass() const { return level_ == 0 ? linkedClass_ : nullptr; }
  // The member of that name whose record the linked table of owner keeps offset bytes
  // into the block (MemberTarget::offset): when the instance is of exactly that class
  // and the member's level is not emptied yet, the member the search from level 0
  // finds; else null. No level is asked: the record itself tells.
  VmDataImpl* MemberOf(const CMetaClass* owner, int32_t offset, int32_t name) const {
    if (linkedClass_ != owner || !owner) return nullptr;
    return MemberAtOffset(offset, name);
  }
  // The same once the caller knows the instance is of exactly the class whose table gave
  // the offset.
  VmDataImpl* MemberAtOffset(int32_t offset, int32_t name) const {
    auto* member = reinterpret_cast<_ClassObjectInfo::Member*>(reinterpret_cast<char*>(body_) + offset);
    return member->name == name ? &member->value : nullptr;
  }
  // The class's own "ToString", else the base text form.
  IScriptString* ToString() override;
  int32_t CanOperate(int32_t) override { return 0; }
  int32_t GetMemberVarCount() override;
  IScriptString* GetMemberVar(int32_t index) override;
  int32_t GetMemberFunctionCount() override;
  IScriptString* GetMemberFunction(int32_t index) override;
  _vm_data* Operate(_vm_data* out, int32_t op, _vm_data other) override;

  // The end a "using" block gives the instance this object is or views, ahead of its last
  // release: every level's "delete" runs now, level 0 first, and never again; the members
  // stay until the last release. False, with nothing run, when no class of the chain has a
  // public "delete": the block then calls "delete" as on any other object.
  bool EndEarly();
  // A new view (count 0) standing at level.
  _UserObject* NewView(int32_t level) const;
  int32_t GetLevel() const { return level_; }
  int32_t GetLevelCount() const { return levels_.GetCount(); }
  // True when any class of the chain has this name.
  bool HasClassNamed(const char* name) const;

  // A new instance (count 0) of metaClass, a class of the running module: its levels
  // built, the initialisers and "new" methods run, root first. What they throw passes
  // to the caller, and the instance goes without running any "delete".
  friend _UserObject* NewUserObject(CScriptContext& context, const CMetaClass* metaClass, int32_t argc,
                                    _vm_data* argv);
  // The first steps of that: the instance of plan, metaClass's for the run's module, its
  // levels built and its initialisers run, held; its "new" methods are left to run.
  static sobject<_UserObject> Begin(CScriptContext& context, const CMetaClass* metaClass, const ObjectPlan& plan);
  // Once every "new" ran: from here on its last release runs the "delete" methods.
  void Constructed() { constructed_ = 1; }
  // Begin inline, for NewUserObject.
  static inline sobject<_UserObject> BeginInline(CScriptContext& context, const CMetaClass* metaClass,
                                          const ObjectPlan& plan);
  // NewUserObject with the plan it goes by.
  static _UserObject* Construct(CScriptContext& context, const CMetaClass* metaClass, const ObjectPlan& plan,
                                int32_t argc, _vm_data* argv);

 private:
  friend struct TestAccess;  // tests read inner state through it (tests/support)
  struct FoundMethod {
    const _ClassObjectInfo* level = nullptr;
    const CMetaFunction* method = nullptr;
  };
  // A name as the caller gives it: its number is good for levels of module.
  struct MemberName {
    const CMetaModule* module;
    int32_t number;
    const char* text;
  };
  // Inline, since methods reach their own members far more than any other: the member
  // of that number at firstLevel itself when that level is of module, else null (the
  // full search then decides).
  VmDataImpl* MemberAtLevel(const CMetaModule* module, int32_t name, int32_t firstLevel) const {
    if (firstLevel < 0 || firstLevel >= levels_.GetCount()) return nullptr;
    _ClassObjectInfo* level = levels_[firstLevel];
    if (level->module != module) return nullptr;
    for (_ClassObjectInfo::Member& member : level->members) {
      if (member.name == name) return &member.value;
    }
    return nullptr;
  }
  // The member at place of level while the level still has it, else null.
  VmDataImpl* MemberAt(int32_t level, int32_t place, int32_t name) const {
    _ClassObjectInfo::Members& members = levels_[level]->members;
    // Compared as places, which spares dividing by the record's size.
    _ClassObjectInfo::Member* member = members.data() + place;
    if (member >= members.end()) return nullptr;
    return member->name == name ? &member->value : nullptr;
  }
  // Public methods from this level up; private ones at this level only.
  bool FindMethod(const MemberName& name, FoundMethod& found) const;
  _vm_data* CallFound(const FoundMethod& found, CScriptContext* run, _vm_data* out, int32_t argc, _vm_data* argv);
  VmDataImpl* FindMember(const MemberName& name, int32_t firstLevel) const;
  const _vm_data& Read(const MemberName& name, int32_t firstLevel) const;
  void Write(const MemberName& name, int32_t firstLevel, const _vm_data& value);
  // The "delete" methods, level 0 first, each level's members cleared after its own.
  void DestroyUserObject();
  // True when a level has a "delete" method or a member holds a reference.
  bool RunsOrReleases() const;
  // Lets go of what the members hold, level 0 first, each level's in its order, for
  // levels not emptied yet: their records lie one after another in the block.
  void ReleaseMembers();
  void TraceDestroying();
  // The last reference is gone.
  [[gnu::noinline]] void Free();
  void RunDelete(int32_t level);

  friend class ObjectBody;
  // The block this instance or view holds; null for neither (never made by "new").
  ObjectBody* body_ = nullptr;
  LevelList levels_;
  const CMetaClass* linkedClass_ = nullptr;
  int32_t level_ = 0;
  uint8_t constructed_ = 0;
};

_UserObject* NewUserObject(CScriptContext& context, const CMetaClass* metaClass, int32_t argc, _vm_data* argv);

// The instance or view behind an object, or null.
_UserObject* AsUserObject(IScriptObject* object);
// The same inline, for the nodes that call and reach members.
inline _UserObject* AsInstance(IScriptObject* object) {
  // The class is final, so comparing the exact type does what a dynamic_cast would,
  // without its walk over the class tree; every instance is made in this library, so
  // its type record is the one this library holds.
  if (!object || &typeid(*object) != &typeid(_UserObject)) return nullptr;
  return static_cast<_UserObject*>(object);
}
