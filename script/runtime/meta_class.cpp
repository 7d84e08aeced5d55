// Script classes in compiled images.
#include "script/runtime/meta_class.h"

#include <algorithm>
#include <vector>

#include "script/runtime/meta_module.h"
#include "script/runtime/mo_stream.h"

void CMetaClass::Unserialize(mo_stream& stream) {
  name_ = stream.ReadName();
  parent_ = stream.ReadName();
  stream.ReadMap<CMetaVar>(publicVars_);
  stream.ReadMap<CMetaVar>(privateVars_);
  stream.ReadMap<CMetaFunction>(publicMethods_);
  stream.ReadMap<CMetaFunction>(privateMethods_);
}

void CMetaClass::Serialize(mo_stream& stream) const {
  stream.WriteInt(name_);
  stream.WriteInt(parent_);
  stream.WriteMap(publicVars_);
  stream.WriteMap(privateVars_);
  stream.WriteMap(publicMethods_);
  stream.WriteMap(privateMethods_);
}

const CMetaFunction* CMetaClass::FindPublicMethod(int32_t name, const CMetaModule& module) const {
  // An empty name that the table lacks has no number of its own.
  return name < 0 ? FindPublicMethod("") : publicIndex_.Find(name, publicMethods_, module);
}

const CMetaFunction* CMetaClass::FindPrivateMethod(int32_t name, const CMetaModule& module) const {
  return name < 0 ? FindPrivateMethod("") : privateIndex_.Find(name, privateMethods_, module);
}

std::vector<int32_t> CMetaClass::MemberOrder(const CMetaModule& module) const {
  // Each text has one name number, so keeping the first of each number keeps public
  // before private.
  std::vector<int32_t> names;
  for (const VarMap* vars : {&publicVars_, &privateVars_}) {
    for (const auto& entry : *vars) {
      const int32_t name = module.NameId(entry.second->GetName());
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
  }
  std::stable_sort(names.begin(), names.end(), [&module](int32_t a, int32_t b) {
    return CompareText(module.TextAt(a), module.TextAt(b)) < 0;
  });
  return names;
}

void CMetaClass::Link(const CMetaModule& module) {
  linkedModule_.store(nullptr);
  // The levels an instance gets: parents as the module names them, up to a class that
  // comes back.
  std::vector<const CMetaClass*> chain{this};
  for (const CMetaClass* c = this; c->GetParent() >= 0;) {
    c = module.FindClass(module.GetString(c->GetParent()).c_str());
    if (!c || std::find(chain.begin(), chain.end(), c) != chain.end()) break;
    chain.push_back(c);
  }
  // Only names some level has a method of can be found; each is searched as a call
  // at level 0 would search it.
  std::vector<int32_t> names;
  for (const CMetaClass* c : chain) {
    for (const MethodMap* map : {&c->publicMethods_, &c->privateMethods_}) {
      for (const auto& entry : *map) {
        const int32_t name = module.FindNameId(entry.first.c_str());
        if (name >= 0) names.push_back(name);
      }
    }
  }
  linkedMethods_.Reset(static_cast<int32_t>(names.size()));
  for (const int32_t name : names) {
    for (size_t depth = 0; depth < chain.size(); ++depth) {
      const CMetaFunction* method = chain[depth]->FindPublicMethod(name, module);
      if (!method && depth == 0) method = FindPrivateMethod(name, module);
      if (method) {
        linkedMethods_.Add(name, static_cast<int32_t>(depth), MethodTarget{method, chain[depth], this});
        break;
      }
    }
  }
  // A member is the first level's of its name, searched from level 0 on.
  std::vector<std::vector<int32_t>> orders;
  size_t count = 0;
  for (const CMetaClass* c : chain) {
    orders.push_back(c->MemberOrder(module));
    count += orders.back().size();
  }
  linkedMembers_.Reset(static_cast<int32_t>(count));
  for (size_t depth = 0; depth < orders.size(); ++depth) {
    for (size_t index = 0; index < orders[depth].size(); ++index) {
      const int32_t name = orders[depth][index];
      if (name >= 0) linkedMembers_.Add(name, static_cast<int32_t>(depth), static_cast<int32_t>(index));
    }
  }
  linkedLevels_ = static_cast<int32_t>(chain.size());
  linkedModule_.store(&module, std::memory_order_release);
}
