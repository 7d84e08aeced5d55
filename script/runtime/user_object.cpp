// Instances of script classes: creation, member access, method calls, destruction.
#include "script/runtime/user_object.h"

#include <utility>

#include "common/script_exception.h"
#include "platform/trace.h"
#include "script/runtime/meta_class.h"
#include "script/runtime/meta_function.h"
#include "script/runtime/meta_module.h"
#include "script/runtime/out_record.h"
#include "script/runtime/script_context.h"

namespace {

const char* NameOf(const _ClassObjectInfo* level, int32_t index) { return level->context->NameAt(index).c_str(); }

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
    level.members.emplace(level.context->NameAt(entry.second->GetName()), VmDataImpl(VmNull()));
  }
}

void RunInitializers(_ClassObjectInfo& level, const CMetaClass::VarMap& vars) {
  for (const auto& entry : vars) {
    const CMetaExpr* initializer = entry.second->GetInitializer();
    if (!initializer) continue;
    VmDataImpl value = initializer->Execute(*level.context);
    const sstring& name = level.context->NameAt(entry.second->GetName());
    auto found = level.members.find(name);
    if (found != level.members.end()) found->second = value;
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
        if (index-- == 0) return level->context->NameAt(entry.second->GetName()).get();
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

_UserObject::~_UserObject() { DestroyUserObject(); }

const char* _UserObject::GetTypeName() {
  if (levels_.GetCount() == 0) return "";
  return NameOf(levels_[0], levels_[0]->metaClass->GetName());
}

VmDataImpl* _UserObject::FindMember(const char* name) const {
  for (int32_t i = level_; i < levels_.GetCount(); ++i) {
    auto& members = levels_[i]->members;
    auto found = members.find(name);
    if (found != members.end()) return &found->second;
  }
  return nullptr;
}

_vm_data* _UserObject::GetProp(_vm_data* out, const char* name) {
  const VmDataImpl* value = FindMember(name);
  if (!value) ThrowError(sstring::ConcatText("read unexists membervar:", name).c_str());
  *out = *value;
  return out;
}

void _UserObject::SetProp(const char* name, _vm_data value) {
  VmDataImpl* member = FindMember(name);
  if (!member) ThrowError(sstring::ConcatText("write to unexists membervar:", name).c_str());
  *member = value;
}

bool _UserObject::FindMethod(const char* name, FoundMethod& found) const {
  for (int32_t i = level_; i < levels_.GetCount(); ++i) {
    const CMetaClass* metaClass = levels_[i]->metaClass;
    const CMetaFunction* method = metaClass->FindPublicMethod(name);
    if (!method && i == level_) method = metaClass->FindPrivateMethod(name);
    if (method) {
      found.level = levels_[i];
      found.method = method;
      return true;
    }
  }
  return false;
}

_vm_data* _UserObject::Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) {
  FoundMethod found;
  if (!FindMethod(name ? name : "", found)) return CallObjectDefaults(this, out, name, argc, argv);
  const _ClassObjectInfo* level = found.level;
  return HandOut(found.method->Invoke(*level->context, this, level->metaClass, found.method, argc, argv), out);
}

IScriptString* _UserObject::ToString() {
  // Without a method of its own, the default "ToString" would come back here.
  FoundMethod found;
  if (!FindMethod("ToString", found)) return IScriptObjectImpl::ToString();
  _vm_data out = VmNull();
  VmDataImpl result(*Call(&out, "ToString", 0, nullptr));
  return NewScriptText(VmDataImpl::ToString(result).c_str());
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
  view->level_ = level;
  _UserObject* fresh = view.Leak();
  fresh->Unref();
  return fresh;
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
  // A destructor cannot let an error pass: it is reported and destruction goes on.
  try {
    sobject<_UserObject> view(NewView(level));
    method->Invoke(*info->context, view.get(), info->metaClass, method, 0, nullptr);
  } catch (IScriptObject* error) {
    sobject<IScriptObject> dying(error);
    platform::Trace("error in delete of %s: %s", GetTypeName(), VmDataImpl::ToString(VmObject(error)).c_str());
  } catch (...) {
    platform::Trace("error in delete of %s", GetTypeName());
  }
}

void _UserObject::DestroyUserObject() {
  if (constructed_ == 1) {
    platform::Trace("准备析构用户对象：%p type:%s", static_cast<void*>(this), GetTypeName());
    for (int32_t i = 0; i < levels_.GetCount(); ++i) {
      RunDelete(i);
      _ClassObjectInfo::MemberMap& members = levels_[i]->members;
      for (auto& entry : members) entry.second = VmNull();
      _ClassObjectInfo::MemberMap dying;
      dying.swap(members);
    }
  }
  levels_.Clear();
}

void CreateUserObject(_UserObject* instance, CScriptContext& context, const CMetaClass* metaClass, int32_t argc,
                      _vm_data* argv) {
  for (const CMetaClass* c = metaClass; c; c = ParentOf(c, context, instance->levels_)) {
    sobject<_ClassObjectInfo> level(new _ClassObjectInfo(&context, c));
    EnterMembers(*level, c->PublicVars());
    EnterMembers(*level, c->PrivateVars());
    instance->levels_.Append(level.get());
  }
  const int32_t count = instance->levels_.GetCount();
  for (int32_t i = count - 1; i >= 0; --i) {
    _ClassObjectInfo& level = *instance->levels_[i];
    RunInitializers(level, level.metaClass->PublicVars());
    RunInitializers(level, level.metaClass->PrivateVars());
  }
  sobject<_UserObject> view(instance->NewView(0));
  for (int32_t i = count - 1; i >= 0; --i) {
    const _ClassObjectInfo* level = instance->levels_[i];
    const CMetaFunction* constructor = level->metaClass->FindPublicMethod("new");
    if (!constructor) continue;
    view->level_ = i;
    constructor->Invoke(*level->context, view.get(), level->metaClass, constructor, argc, argv);
  }
  view.Reset();
  instance->constructed_ = 1;
}

_UserObject* AsUserObject(IScriptObject* object) {
  if (!object || object->IsUserObject() != 1) return nullptr;
  return dynamic_cast<_UserObject*>(object);
}
