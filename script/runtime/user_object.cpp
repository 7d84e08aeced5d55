// Instances of script classes: creation, member access, method calls, destruction.
#include "script/runtime/user_object.h"

#include <algorithm>
#include <typeinfo>
#include <utility>

#include "common/nested_release.h"
#include "common/script_exception.h"
#include "platform/trace.h"
#include "script/runtime/meta_class.h"
#include "script/runtime/meta_function.h"
#include "script/runtime/meta_module.h"
#include "script/runtime/out_record.h"
#include "script/runtime/script_context.h"

namespace {

const char* NameOf(const _ClassObjectInfo* level, int32_t index) { return level->module->GetString(index).c_str(); }

// Runs a method of level: in run when it runs the level's module, else in the
// thread's current run when that does, else in a run made for this call (an
// instance kept beyond the page that made it).
[[gnu::noinline]] NodeValue InvokeAt(const _ClassObjectInfo& level, CScriptContext* run, IScriptObject* object,
                   const CMetaFunction* method, int32_t argc, const _vm_data* argv) {
  CMetaModule* module = level.module.get();
  if (!run || run->GetModule() != module) run = CScriptContext::Current();
  if (run && run->GetModule() == module) return method->Invoke(*run, object, level.metaClass, method, argc, argv);
  CScriptContext own(level.registry);
  own.Adopt(module);
  CScriptContext::Entered entered(own);
  NodeValue result = method->Invoke(own, object, level.metaClass, method, argc, argv);
  if (own.PendingFlow()) own.ThrowPendingFlow();
  return result;
}

// The parent as the running module names it; a chain that comes back to a class
// already in it ends there.
const CMetaClass* ParentOf(const CMetaClass* metaClass, CScriptContext& context,
                           const sobjarray<_ClassObjectInfo>& levels) {
  if (metaClass->GetParent() < 0 || !context.GetModule()) return nullptr;
  const CMetaClass* parent = context.GetModule()->FindClass(context.NameAt(metaClass->GetParent()).c_str());
  for (const _ClassObjectInfo* level : levels) {
    if (level->metaClass == parent) return nullptr;
  }
  return parent;
}

void EnterMembers(_ClassObjectInfo& level, const CMetaClass::VarMap& vars) {
  for (const auto& entry : vars) {
    const int32_t name = entry.second->GetName();
    level.Enter(level.module->NameId(name), level.module->GetString(name));
  }
}

void RunInitializers(_ClassObjectInfo& level, CScriptContext& context, const CMetaClass::VarMap& vars) {
  for (const auto& entry : vars) {
    const CMetaExpr* initializer = entry.second->GetInitializer();
    if (!initializer) continue;
    NodeValue value = initializer->Execute(context);
    if (VmDataImpl* member = level.Find(level.module->NameId(entry.second->GetName()))) *member = value;
  }
}

// Counts or picks out names of one map kind (variables or methods) over all levels.
template <class Select>
int32_t CountNames(const sobjarray<_ClassObjectInfo>& levels, Select select) {
  int32_t count = 0;
  for (const _ClassObjectInfo* level : levels) {
    auto [first, second] = select(*level->metaClass);
    count += static_cast<int32_t>(first.size() + second.size());
  }
  return count;
}

template <class Map, class Select>
IScriptString* NameAtIndex(const sobjarray<_ClassObjectInfo>& levels, int32_t index, Select select) {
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

void _ClassObjectInfo::Enter(int32_t name, const sstring& text) {
  // A class's variables come in text order, so most names go last.
  if (members.empty() || CompareText(members.back().text.c_str(), text.c_str()) < 0) {
    members.push_back(Member{name, text, VmDataImpl(VmNull())});
    return;
  }
  auto at = std::lower_bound(members.begin(), members.end(), text.c_str(), [](const Member& m, const char* t) {
    return CompareText(m.text.c_str(), t) < 0;
  });
  if (at != members.end() && CompareText(at->text.c_str(), text.c_str()) == 0) return;
  members.insert(at, Member{name, text, VmDataImpl(VmNull())});
}

VmDataImpl* _ClassObjectInfo::Find(int32_t name) {
  for (Member& member : members) {
    if (member.name == name) return &member.value;
  }
  return nullptr;
}

VmDataImpl* _ClassObjectInfo::Find(const char* text) {
  for (Member& member : members) {
    if (CompareText(member.text.c_str(), text) == 0) return &member.value;
  }
  return nullptr;
}

_UserObject::~_UserObject() {
  // Only an instance freed without its last Release still has "delete" methods to run.
  if (constructed_ == 1) DestroyUserObject();
  levels_.Clear();
}

void _UserObject::Free() {
  if (constructed_ == 1) DestroyUserObject();
  delete this;
}

const char* _UserObject::GetTypeName() {
  if (levels_.GetCount() == 0) return "";
  return NameOf(levels_[0], levels_[0]->metaClass->GetName());
}

VmDataImpl* _UserObject::FindMember(const MemberName& name, int32_t firstLevel) const {
  for (int32_t i = firstLevel; i < levels_.GetCount(); ++i) {
    _ClassObjectInfo* level = levels_[i];
    VmDataImpl* value = level->module.get() == name.module ? level->Find(name.number) : level->Find(name.text);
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
  if (!value) ThrowError(sstring::ConcatText("read unexists membervar:", name.text).c_str());
  return *value;
}

void _UserObject::Write(const MemberName& name, int32_t firstLevel, const _vm_data& value) {
  VmDataImpl* member = FindMember(name, firstLevel);
  if (!member) ThrowError(sstring::ConcatText("write to unexists membervar:", name.text).c_str());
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
    if (level->module.get() == name.module) {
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
  if (FindMethod({context.GetModule(), name, text}, found) && context.GetModule() == found.level->module.get()) {
    return found.method->Invoke(context, this, found.level->metaClass, found.method, argc, argv, this);
  }
  _vm_data out = VmNull();
  return NodeValue(*CallMethod(&out, context, name, text, argc, argv));
}

_vm_data* _UserObject::CallFound(const FoundMethod& found, CScriptContext* run, _vm_data* out, int32_t argc,
                                 _vm_data* argv) {
  const _ClassObjectInfo& level = *found.level;
  // Nearly always the page's own run calling its own class.
  if (run && run->GetModule() == level.module.get()) {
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
  sobject<_UserObject> view(new _UserObject);
  for (_ClassObjectInfo* info : levels_) view->levels_.Append(info);
  view->linkedClass_ = linkedClass_;
  view->level_ = level;
  return AtCountZero(view.Leak());
}

bool _UserObject::HasClassNamed(const char* name) const {
  for (const _ClassObjectInfo* level : levels_) {
    if (CompareText(NameOf(level, level->metaClass->GetName()), name) == 0) return true;
  }
  return false;
}

void _UserObject::RunDelete(int32_t level) {
  const _ClassObjectInfo* info = levels_[level];
  const CMetaFunction* method = info->metaClass->FindPublicMethod("delete");
  if (!method) return;
  try {
    sobject<_UserObject> view(NewView(level));
    InvokeAt(*info, nullptr, view.get(), method, 0, nullptr);
  } catch (...) {
    // The error goes on to the run that released the last reference, and the
    // other levels are still cleaned up.
    if (CScriptContext* run = CScriptContext::Current()) {
      run->RaiseError(GetTypeName());
    } else {
      platform::Trace("error in delete of %s outside a run", GetTypeName());
    }
  }
}

void _UserObject::DestroyUserObject() {
  NestedRelease releases;
  constructed_ = 0;
  platform::Trace("准备析构用户对象：%p type:%s", static_cast<void*>(this), GetTypeName());
  for (int32_t i = 0; i < levels_.GetCount(); ++i) {
    RunDelete(i);
    std::vector<_ClassObjectInfo::Member>& members = levels_[i]->members;
    for (_ClassObjectInfo::Member& member : members) releases.Release(member.value);
    std::vector<_ClassObjectInfo::Member> dying;
    dying.swap(members);
  }
}

void CreateUserObject(_UserObject* instance, CScriptContext& context, const CMetaClass* metaClass, int32_t argc,
                      _vm_data* argv) {
  for (const CMetaClass* c = metaClass; c; c = ParentOf(c, context, instance->levels_)) {
    sobject<_ClassObjectInfo> level(new _ClassObjectInfo(context.GetModule(), context.GetRegistry(), c));
    level->members.reserve(c->PublicVars().size() + c->PrivateVars().size());
    EnterMembers(*level, c->PublicVars());
    EnterMembers(*level, c->PrivateVars());
    instance->levels_.Append(level.get());
  }
  const int32_t count = instance->levels_.GetCount();
  if (metaClass->LinkedFor(context.GetModule(), count)) instance->linkedClass_ = metaClass;
  for (int32_t i = count - 1; i >= 0; --i) {
    _ClassObjectInfo& level = *instance->levels_[i];
    RunInitializers(level, context, level.metaClass->PublicVars());
    RunInitializers(level, context, level.metaClass->PrivateVars());
  }
  sobject<_UserObject> view(instance->NewView(0));
  for (int32_t i = count - 1; i >= 0; --i) {
    const _ClassObjectInfo* level = instance->levels_[i];
    const CMetaFunction* constructor = level->metaClass->FindPublicMethod("new");
    if (!constructor) continue;
    view->level_ = i;
    constructor->Invoke(context, view.get(), level->metaClass, constructor, argc, argv);
  }
  view.Reset();
  instance->constructed_ = 1;
}

_UserObject* AsUserObject(IScriptObject* object) { return AsInstance(object); }
