// Instances of script classes: creation, member access, method calls, destruction.
#include "script/runtime/user_object.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <typeinfo>
#include <utility>

#include "common/always_inline.h"
#include "common/nested_release.h"
#include "common/page_memory.h"
#include "common/quoted_value.h"
#include "common/script_exception.h"
#include "platform/trace.h"
#include "script/runtime/meta_class.h"
#include "script/runtime/meta_function.h"
#include "script/runtime/lowered_call.h"
#include "script/runtime/lowered_code.h"
#include "script/runtime/meta_module.h"
#include "script/runtime/out_record.h"
#include "script/runtime/script_context.h"

namespace {

const char* NameOf(const _ClassObjectInfo* level, int32_t index) { return level->module->GetString(index).c_str(); }

// A method of an instance kept beyond the page that made it, in a run made for this call.
// Apart from InvokeAt, whose frame every call through an object stands on: a run is far
// larger than the frame of a call.
[[gnu::noinline, gnu::cold]] NodeValue InvokeInOwnRun(const _ClassObjectInfo& level, IScriptObject* object,
                                                      const CMetaFunction* method, int32_t argc,
                                                      const _vm_data* argv) {
  CScriptContext own(level.registry);
  own.Adopt(level.module);
  CScriptContext::Entered entered(own);
  NodeValue result = method->Invoke(own, object, level.metaClass, method, argc, argv);
  if (own.PendingFlow()) own.ThrowPendingFlow();
  return result;
}

// Runs a method of level: in run when it runs the level's module, else in the
// thread's current run when that does, else in a run made for this call.
[[gnu::noinline]] NodeValue InvokeAt(const _ClassObjectInfo& level, CScriptContext* run, IScriptObject* object,
                   const CMetaFunction* method, int32_t argc, const _vm_data* argv) {
  CMetaModule* module = level.module;
  if (!run || run->GetModule() != module) run = CScriptContext::Current();
  if (run && run->GetModule() == module) return method->Invoke(*run, object, level.metaClass, method, argc, argv);
  return InvokeInOwnRun(level, object, method, argc, argv);
}

// Counts or picks out names of one map kind (variables or methods) over all levels.
template <class Select>
int32_t CountNames(const LevelList& levels, Select select) {
  int32_t count = 0;
  for (const _ClassObjectInfo* level : levels) {
    auto [first, second] = select(*level->metaClass);
    count += static_cast<int32_t>(first.size() + second.size());
  }
  return count;
}

template <class Map, class Select>
IScriptString* NameAtIndex(const LevelList& levels, int32_t index, Select select) {
  if (index < 0) return nullptr;
  for (const _ClassObjectInfo* level : levels) {
    auto [first, second] = select(*level->metaClass);
    for (const Map* map : {&first, &second}) {
      for (const auto& entry : *map) {
        if (index-- == 0) return level->module->GetString(entry.second->GetName()).get();
      }
    }
  }
  return nullptr;
}

auto VarMaps(const CMetaClass& c) {
  return std::pair<const CMetaClass::VarMap&, const CMetaClass::VarMap&>(c.PublicVars(), c.PrivateVars());
}
auto MethodMaps(const CMetaClass& c) {
  return std::pair<const CMetaClass::MethodMap&, const CMetaClass::MethodMap&>(c.PublicMethods(),
                                                                               c.PrivateMethods());
}

}  // namespace

VmDataImpl* _ClassObjectInfo::Find(int32_t name) {
  for (Member& member : members) {
    if (member.name == name) return &member.value;
  }
  return nullptr;
}

VmDataImpl* _ClassObjectInfo::Find(const char* text) {
  for (Member& member : members) {
    if (CompareText(member.text, text) == 0) return &member.value;
  }
  return nullptr;
}

_UserObject::~_UserObject() {
  // Only an instance freed without its last Release still has "delete" methods to run.
  if (constructed_ == 1) DestroyUserObject();
}

void _UserObject::Free() {
  ObjectBody* body = body_;
  // Most instances end unseen by any view, with no "delete" to run: nothing can find
  // their levels again, so they are not emptied one by one, and what their members
  // hold goes in the order it would.
  if (constructed_ == 1 && body && body->Alone() && body->Instance() == this && !body->Destructs()) [[likely]] {
    constructed_ = 0;
    TraceDestroying();
    ReleaseMembers();
    this->~_UserObject();
    body->FreePlain();
    return;
  }
  if (constructed_ == 1) {
    if (NestedRelease::Postpone(this)) return;
    DestroyUserObject();
  }
  if (!body) {
    delete this;
  } else if (body->Instance() == this) {
    this->~_UserObject();
  } else if (body->Spare() == this) {
    this->~_UserObject();
    body->GiveBackSpare();
  } else {
    delete this;
  }
  if (body) body->Drop();
}

const char* _UserObject::GetTypeName() {
  if (levels_.GetCount() == 0) return "";
  return NameOf(levels_[0], levels_[0]->metaClass->GetName());
}

VmDataImpl* _UserObject::FindMember(const MemberName& name, int32_t firstLevel) const {
  for (int32_t i = firstLevel; i < levels_.GetCount(); ++i) {
    _ClassObjectInfo* level = levels_[i];
    VmDataImpl* value = level->module == name.module ? level->Find(name.number) : level->Find(name.text);
    if (value) return value;
  }
  return nullptr;
}

_vm_data* _UserObject::GetProp(_vm_data* out, const char* name) {
  *out = Read({nullptr, CMetaModule::kNoName, name}, level_);
  return out;
}

void _UserObject::SetProp(const char* name, _vm_data value) {
  Write({nullptr, CMetaModule::kNoName, name}, level_, value);
}

const _vm_data& _UserObject::Read(const MemberName& name, int32_t firstLevel) const {
  const VmDataImpl* value = FindMember(name, firstLevel);
  if (!value) ThrowQuoting("read unexists membervar:", name.text);
  return *value;
}

void _UserObject::Write(const MemberName& name, int32_t firstLevel, const _vm_data& value) {
  VmDataImpl* member = FindMember(name, firstLevel);
  if (!member) ThrowQuoting("write to unexists membervar:", name.text);
  *member = value;
}

bool _UserObject::FindMethod(const MemberName& name, FoundMethod& found) const {
  if (const MethodTable::Entry* linked = LinkedEntry(name.module, name.number)) {
    found.level = levels_[linked->depth];
    found.method = linked->value.method;
    return true;
  }
  for (int32_t i = level_; i < levels_.GetCount(); ++i) {
    const _ClassObjectInfo* level = levels_[i];
    const CMetaClass* metaClass = level->metaClass;
    const CMetaFunction* method = nullptr;
    if (level->module == name.module) {
      method = metaClass->FindPublicMethod(name.number, *name.module);
      if (!method && i == level_) method = metaClass->FindPrivateMethod(name.number, *name.module);
    } else {
      method = metaClass->FindPublicMethod(name.text);
      if (!method && i == level_) method = metaClass->FindPrivateMethod(name.text);
    }
    if (method) {
      found.level = level;
      found.method = method;
      return true;
    }
  }
  return false;
}

_vm_data* _UserObject::Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) {
  FoundMethod found;
  if (!FindMethod({nullptr, CMetaModule::kNoName, name ? name : ""}, found)) {
    return CallObjectDefaults(this, out, name, argc, argv);
  }
  return CallFound(found, nullptr, out, argc, argv);
}

_vm_data* _UserObject::CallMethod(_vm_data* out, CScriptContext& context, int32_t name, const char* text,
                                  int32_t argc, _vm_data* argv) {
  FoundMethod found;
  if (!FindMethod({context.GetModule(), name, text}, found)) return CallObjectDefaults(this, out, text, argc, argv);
  return CallFound(found, &context, out, argc, argv);
}

NodeValue _UserObject::CallMethodValue(CScriptContext& context, int32_t name, const char* text, int32_t argc,
                                       _vm_data* argv) {
  FoundMethod found;
  if (FindMethod({context.GetModule(), name, text}, found) && context.GetModule() == found.level->module) {
    return found.method->Invoke(context, this, found.level->metaClass, found.method, argc, argv, this);
  }
  _vm_data out = VmNull();
  return NodeValue(*CallMethod(&out, context, name, text, argc, argv));
}

_vm_data* _UserObject::CallFound(const FoundMethod& found, CScriptContext* run, _vm_data* out, int32_t argc,
                                 _vm_data* argv) {
  const _ClassObjectInfo& level = *found.level;
  // Nearly always the page's own run calling its own class.
  if (run && run->GetModule() == level.module) {
    return HandOut(found.method->Invoke(*run, this, level.metaClass, found.method, argc, argv), out);
  }
  return HandOut(InvokeAt(level, run, this, found.method, argc, argv), out);
}

IScriptString* _UserObject::ToString() {
  // Without a method of its own, the default "ToString" would come back here.
  FoundMethod found;
  if (!FindMethod({nullptr, CMetaModule::kNoName, "ToString"}, found)) return IScriptObjectImpl::ToString();
  _vm_data out = VmNull();
  VmDataImpl result(*Call(&out, "ToString", 0, nullptr));
  return NewTextObject(ValueText(result).c_str());
}

int32_t _UserObject::GetMemberVarCount() { return CountNames(levels_, VarMaps); }

IScriptString* _UserObject::GetMemberVar(int32_t index) {
  return NameAtIndex<CMetaClass::VarMap>(levels_, index, VarMaps);
}

int32_t _UserObject::GetMemberFunctionCount() { return CountNames(levels_, MethodMaps); }

IScriptString* _UserObject::GetMemberFunction(int32_t index) {
  return NameAtIndex<CMetaClass::MethodMap>(levels_, index, MethodMaps);
}

_vm_data* _UserObject::Operate(_vm_data* out, int32_t, _vm_data) {
  *out = VmNull();
  return out;
}

_UserObject* _UserObject::NewView(int32_t level) const {
  void* spare = body_ ? body_->TakeSpare() : nullptr;
  auto* view = spare ? new (spare) _UserObject : new _UserObject;
  view->body_ = body_;
  if (body_) body_->Hold();
  view->levels_ = levels_;
  view->linkedClass_ = linkedClass_;
  view->level_ = level;
  return view;
}

bool _UserObject::HasClassNamed(const char* name) const {
  for (const _ClassObjectInfo* level : levels_) {
    if (CompareText(NameOf(level, level->metaClass->GetName()), name) == 0) return true;
  }
  return false;
}

void _UserObject::RunDelete(int32_t level) {
  const _ClassObjectInfo* info = levels_[level];
  const CMetaFunction* method = info->destructor;
  if (!method) return;
  // The tree lets variables go as an error unwinds their frame; the executable form lets
  // a call's own go in the handler that took the error, where it is still leaving.
  const bool otherLeaving = static_cast<bool>(std::current_exception());
  try {
    sobject<_UserObject> view(NewView(level));
    InvokeAt(*info, nullptr, view.get(), method, 0, nullptr);
  } catch (...) {
    // The error goes on to the run that released the last reference, and the
    // other levels are still cleaned up.
    if (CScriptContext* run = CScriptContext::Current()) {
      run->RaiseError(GetTypeName(), otherLeaving);
    } else {
      platform::Trace("error in delete of %s outside a run", GetTypeName());
    }
  }
}

namespace {

[[gnu::noinline]] void ReleaseFrom(_ClassObjectInfo::Member* member, _ClassObjectInfo::Member* end) {
  NestedRelease releases;
  for (; member != end; ++member) releases.Release(member->value);
}

}  // namespace

void _UserObject::ReleaseMembers() {
  const int32_t count = levels_.GetCount();
  if (count == 0) return;
  _ClassObjectInfo::Member* end = levels_[count - 1]->members.end();
  for (_ClassObjectInfo::Member* member = levels_[0]->members.begin(); member != end; ++member) {
    if (HoldsReference(member->value)) [[unlikely]] return ReleaseFrom(member, end);
  }
}

void _UserObject::TraceDestroying() {
  if (platform::TraceEnabled()) {
    platform::Trace("准备析构用户对象：%p type:%s", static_cast<void*>(this), GetTypeName());
  }
}

bool _UserObject::RunsOrReleases() const {
  for (const _ClassObjectInfo* level : levels_) {
    if (level->destructor) return true;
    for (const _ClassObjectInfo::Member& member : level->members) {
      if (HoldsReference(member.value)) return true;
    }
  }
  return false;
}

bool _UserObject::EndEarly() {
  if (!body_ || !body_->Destructs()) return false;
  if (!body_->TakeEnd()) return true;
  for (int32_t i = 0; i < levels_.GetCount(); ++i) RunDelete(i);
  return true;
}

void _UserObject::DestroyUserObject() {
  constructed_ = 0;
  TraceDestroying();
  // Levels of plain values and no "delete" end without anything to run or release.
  if (!RunsOrReleases()) {
    for (_ClassObjectInfo* level : levels_) level->Empty();
    return;
  }
  // A "using" block may have given the instance its end already.
  const bool runDeletes = !body_ || !body_->Destructs() || body_->TakeEnd();
  NestedRelease releases;
  for (int32_t i = 0; i < levels_.GetCount(); ++i) {
    if (runDeletes && levels_[i]->destructor) RunDelete(i);
    _ClassObjectInfo::Members& members = levels_[i]->members;
    for (_ClassObjectInfo::Member& member : members) releases.Release(member.value);
    // What a release stored back meanwhile goes with the level.
    for (_ClassObjectInfo::Member& member : members) member.value = VmDataImpl();
    levels_[i]->Empty();
  }
}

namespace {

constexpr size_t Rounded(size_t size) { return (size + 15) & ~size_t{15}; }
constexpr size_t kInstanceAt = Rounded(sizeof(ObjectBody));
constexpr size_t kSpareAt = kInstanceAt + Rounded(sizeof(_UserObject));
constexpr size_t kLevelsAt = kSpareAt + Rounded(sizeof(_UserObject));

}  // namespace

int32_t ObjectBody::MemberOffset(const ObjectPlan& plan, int32_t member) {
  const size_t membersAt = kLevelsAt + Rounded(plan.levels.size() * sizeof(_ClassObjectInfo));
  return static_cast<int32_t>(membersAt + static_cast<size_t>(member) * sizeof(_ClassObjectInfo::Member));
}

_UserObject* ObjectBody::Instance() {
  return std::launder(reinterpret_cast<_UserObject*>(reinterpret_cast<char*>(this) + kInstanceAt));
}

void* ObjectBody::Spare() { return reinterpret_cast<char*>(this) + kSpareAt; }

namespace {

// Blocks are kept on the shelf of the instance's class (the class of level 0).
void* TakeSpareBlock(const CMetaClass* owner, size_t size) { return owner ? owner->Shelf().Take(size) : nullptr; }

void GiveBackBlock(const CMetaClass* owner, void* block, size_t size) {
  if (owner) {
    owner->Shelf().Give(block, size);
  } else {
    ::operator delete(block);
  }
}

// A plan's member and the record a block keeps of it are laid out alike, so a block's
// records start as a copy of the plan's.
static_assert(sizeof(ObjectPlan::Member) == sizeof(_ClassObjectInfo::Member));
static_assert(offsetof(ObjectPlan::Member, name) == offsetof(_ClassObjectInfo::Member, name));
static_assert(offsetof(ObjectPlan::Member, text) == offsetof(_ClassObjectInfo::Member, text));
static_assert(offsetof(ObjectPlan::Member, initial) == offsetof(_ClassObjectInfo::Member, value));

}  // namespace

_UserObject* ObjectBody::Make(const ObjectPlan& plan, CMetaModule* module, const ScriptRegistry* registry) {
  const auto levelCount = static_cast<int32_t>(plan.levels.size());
  const size_t membersAt = kLevelsAt + Rounded(plan.levels.size() * sizeof(_ClassObjectInfo));
  const size_t size = membersAt + plan.members.size() * sizeof(_ClassObjectInfo::Member);
  const CMetaClass* owner = levelCount > 0 ? plan.levels[0].metaClass : nullptr;
  page_memory::CheckRoom(size);
  void* spare = TakeSpareBlock(owner, size);
  char* block = static_cast<char*>(spare ? spare : ::operator new(size));
  auto* body = new (block) ObjectBody(module, levelCount, size, plan.destructs);
  auto* members = reinterpret_cast<_ClassObjectInfo::Member*>(block + membersAt);
  if (!plan.members.empty()) {
    std::memcpy(static_cast<void*>(members), plan.members.data(), plan.members.size() * sizeof(*members));
  }
  for (const int32_t place : plan.heldInitials) HoldValue(members[place].value);
  auto* levels = reinterpret_cast<_ClassObjectInfo*>(block + kLevelsAt);
  for (int32_t i = 0; i < levelCount; ++i) {
    const ObjectPlan::Level& planned = plan.levels[i];
    auto* level = new (levels + i) _ClassObjectInfo;
    level->module = module;
    level->registry = registry;
    level->metaClass = planned.metaClass;
    level->destructor = planned.destructor;
    level->members.first_ = members + planned.first;
    level->members.end_ = members + planned.first + planned.count;
  }
  auto* instance = new (block + kInstanceAt) _UserObject;
  instance->body_ = body;
  instance->levels_ = LevelList(levels, levelCount);
  return instance;
}

void ObjectBody::Free() {
  // The instance is gone already; the levels an instance never emptied (its
  // construction failed) let go of their members here.
  auto* levels = reinterpret_cast<_ClassObjectInfo*>(reinterpret_cast<char*>(this) + kLevelsAt);
  for (int32_t i = 0; i < levelCount_; ++i) {
    for (_ClassObjectInfo::Member& member : levels[i].members) member.~Member();
    levels[i].~_ClassObjectInfo();
  }
  FreePlain();
}

VY_ALWAYS_INLINE inline void ObjectBody::FreePlain() {
  auto* levels = reinterpret_cast<_ClassObjectInfo*>(reinterpret_cast<char*>(this) + kLevelsAt);
  const CMetaClass* owner = levelCount_ > 0 ? levels[0].metaClass : nullptr;
  // The module owns the class that takes the room, so it goes last.
  sobject<CMetaModule> module(std::move(module_));
  const size_t size = size_;
  this->~ObjectBody();
  GiveBackBlock(owner, this, size);
}

namespace {

// A constructor that never hands its object on runs with the instance itself as its
// object, without a view made for it, at any level: its members of `this` are searched
// from level 0 on either way.
bool RunsOnInstance(const CMetaFunction& constructor, const CScriptContext& context) {
  return constructor.RunsLowered(context) && !constructor.GetLowered()->exposesThis;
}

bool HoldsAny(int32_t argc, const _vm_data* argv) {
  for (int32_t i = 0; i < argc; ++i) {
    if (HoldsReference(argv[i])) return true;
  }
  return false;
}

}  // namespace

sobject<_UserObject> _UserObject::Begin(CScriptContext& context, const CMetaClass* metaClass, const ObjectPlan& plan) {
  return BeginInline(context, metaClass, plan);
}

VY_ALWAYS_INLINE inline sobject<_UserObject> _UserObject::BeginInline(CScriptContext& context,
                                                                      const CMetaClass* metaClass,
                                                                      const ObjectPlan& plan) {
  CMetaModule* module = context.GetModule();
  // Held while it is built, so a failure frees it without running any "delete".
  sobject<_UserObject> instance(ObjectBody::Make(plan, module, context.GetRegistry()));
  if (metaClass->LinkedFor(module, instance->levels_.GetCount())) instance->linkedClass_ = metaClass;
  if (plan.initializers.empty()) return instance;
  // Initialisers count as a call: one that makes an instance of its own class, or of a
  // class whose initialisers come back to it, ends as endless recursion does.
  CScriptContext::CallLevel call(context);
  _ClassObjectInfo::Member* members = instance->levels_[0]->members.data();
  const bool lowered = context.Lowered();
  for (const ObjectPlan::Initializer& initializer : plan.initializers) {
    NodeValue value = lowered && initializer.lowered ? initializer.lowered->eval(*initializer.lowered, context)
                                                     : initializer.node->Execute(context);
    if (initializer.place >= 0) members[initializer.place].value = std::move(value);
  }
  return instance;
}

_UserObject* _UserObject::Construct(CScriptContext& context, const CMetaClass* metaClass, const ObjectPlan& plan,
                                    int32_t argc, _vm_data* argv) {
  sobject<_UserObject> instance = BeginInline(context, metaClass, plan);
  sobject<_UserObject> view;
  for (int32_t i = static_cast<int32_t>(plan.levels.size()) - 1; i >= 0; --i) {
    const ObjectPlan::Level& level = plan.levels[i];
    if (!level.constructor) continue;
    if (level.constructorEmpty) {
      // Nothing runs, but the call still counts against the depth and the time limits.
      CScriptContext::CallLevel call(context);
      continue;
    }
    if (RunsOnInstance(*level.constructor, context)) {
      // Nothing can tell the instance from a view of the constructor's level.
      level.constructor->CallLowered(context, instance.get(), level.metaClass, instance.get(), argc, argv,
                                     HoldsAny(argc, argv));
      continue;
    }
    if (!view) view = instance->NewView(i);
    view->level_ = i;
    level.constructor->Invoke(context, view.get(), level.metaClass, level.constructor, argc, argv, view.get());
  }
  view.Reset();
  instance->Constructed();
  return AtCountZero(instance.Leak());
}

namespace {

// A class too deep to plan whole at the link is planned from its levels' parts for each
// instance, one changed since its module was linked afresh.
[[gnu::noinline]] _UserObject* ConstructUnplanned(CScriptContext& context, const CMetaClass* metaClass,
                                                   int32_t argc, _vm_data* argv) {
  ObjectPlan plan;
  if (!JoinObjectPlan(*metaClass, *context.GetModule(), plan)) plan = BuildObjectPlan(*metaClass, *context.GetModule());
  return _UserObject::Construct(context, metaClass, plan, argc, argv);
}

}  // namespace

_UserObject* NewUserObject(CScriptContext& context, const CMetaClass* metaClass, int32_t argc, _vm_data* argv) {
  const CMetaModule* module = context.GetModule();
  if (!module) ThrowError("no running script");
  const ObjectPlan* plan = metaClass->PlanFor(module);
  if (!plan) [[unlikely]] return ConstructUnplanned(context, metaClass, argc, argv);
  return _UserObject::Construct(context, metaClass, *plan, argc, argv);
}

_UserObject* AsUserObject(IScriptObject* object) { return AsInstance(object); }
