// Script classes in compiled images.
#include "script/runtime/meta_class.h"

#include <algorithm>
#include <vector>

#include "script/runtime/meta_module.h"
#include "script/runtime/mo_stream.h"
#include "script/runtime/user_object.h"

CMetaClass::~CMetaClass() = default;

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

void CMetaClass::LinkPart(const CMetaModule& module) {
  Unlink();
  part_ = BuildLevelPart(*this, module);
}

void CMetaClass::Link(const CMetaModule& module) {
  partModule_.store(&module, std::memory_order_release);
  // The plan and tables of a class hold its whole chain, so linking every class of a
  // long chain would take time and memory in its square; a class deeper than any
  // written by hand is planned from its levels' parts as each instance is made, and
  // searched level by level.
  plan_ = ObjectPlan();
  if (part_.levels > kLinkedLevels) return;
  plan_ = BuildObjectPlan(*this, module);
  std::vector<const CMetaClass*> chain;
  for (const ObjectPlan::Level& level : plan_.levels) chain.push_back(level.metaClass);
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
  // A name that several levels have takes one slot.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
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
  linkedMembers_.Reset(static_cast<int32_t>(plan_.members.size()));
  for (size_t depth = 0; depth < plan_.levels.size(); ++depth) {
    const ObjectPlan::Level& level = plan_.levels[depth];
    for (int32_t index = 0; index < level.count; ++index) {
      const int32_t name = plan_.members[level.first + index].name;
      if (name >= 0) {
        const int32_t offset = ObjectBody::MemberOffset(plan_, level.first + index);
        linkedMembers_.Add(name, static_cast<int32_t>(depth), MemberTarget{index, this, offset});
      }
    }
  }
  linkedLevels_ = static_cast<int32_t>(chain.size());
  linkedModule_.store(&module, std::memory_order_release);
}
