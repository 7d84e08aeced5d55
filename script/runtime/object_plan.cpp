// Building the plan of a class's instances.
#include "script/runtime/object_plan.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "common/sstring.h"
#include "script/runtime/lowered_code.h"
#include "script/runtime/lowered_ops.h"
#include "script/runtime/meta_class.h"
#include "script/runtime/meta_frame.h"
#include "script/runtime/meta_function.h"
#include "script/runtime/meta_module.h"

namespace {

// The members of one level: by text, each text once, public before private, as a
// search by text finds them. Sorted once, not inserted one by one: a class of thousands
// of members would shift the rest for each.
std::vector<ObjectPlan::Member> LevelMembers(const CMetaClass& c, const CMetaModule& module) {
  std::vector<ObjectPlan::Member> members;
  members.reserve(c.PublicVars().size() + c.PrivateVars().size());
  for (const CMetaClass::VarMap* vars : {&c.PublicVars(), &c.PrivateVars()}) {
    for (const auto& entry : *vars) {
      const int32_t index = entry.second->GetName();
      members.push_back({module.NameId(index), module.GetString(index).c_str()});
    }
  }
  const auto byText = [](const ObjectPlan::Member& a, const ObjectPlan::Member& b) {
    return CompareText(a.text, b.text) < 0;
  };
  // Stable, so the first of a text stays.
  std::stable_sort(members.begin(), members.end(), byText);
  members.erase(std::unique(members.begin(), members.end(),
                            [](const ObjectPlan::Member& a, const ObjectPlan::Member& b) {
                              return CompareText(a.text, b.text) == 0;
                            }),
                members.end());
  return members;
}

// places: the place of the first member of each name number of the level.
void PlanInitializers(ObjectPlan& plan, const std::unordered_map<int32_t, int32_t>& places,
                      const CMetaClass::VarMap& vars, const CMetaModule& module) {
  for (const auto& entry : vars) {
    const CMetaExpr* initializer = entry.second->GetInitializer();
    if (!initializer) continue;
    const auto found = places.find(module.NameId(entry.second->GetName()));
    plan.initializers.push_back({found == places.end() ? -1 : found->second, initializer});
  }
}

// The first member of a name's number takes the value of its initialisers: found by a
// map, as a class of thousands of members would take the square of them by a scan.
void PlanLevelInitializers(ObjectPlan& plan, const ObjectPlan::Level& level, const CMetaModule& module) {
  std::unordered_map<int32_t, int32_t> places;
  for (int32_t i = level.first; i < level.first + level.count; ++i) places.try_emplace(plan.members[i].name, i);
  PlanInitializers(plan, places, level.metaClass->PublicVars(), module);
  PlanInitializers(plan, places, level.metaClass->PrivateVars(), module);
}

// A function that runs nothing, whatever its arguments.
bool RunsNothing(const CMetaFunction& function) {
  for (const CMetaVar* parameter : function.GetParameters()) {
    if (!parameter || parameter->GetInitializer()) return false;
  }
  if (const CMetaFrame* body = function.GetBody()) {
    for (const CMetaObject* statement : body->GetStatements()) {
      if (statement) return false;
    }
  }
  return true;
}

// The parent of c as module names it, or null.
const CMetaClass* ParentIn(const CMetaClass& c, const CMetaModule& module) {
  return c.GetParent() < 0 ? nullptr : module.FindClass(module.GetString(c.GetParent()).c_str());
}

}  // namespace

bool ChainWithin(const CMetaClass& metaClass, const CMetaModule& module, int32_t levels) {
  // Few enough levels to scan the ones seen for a class that comes back.
  std::vector<const CMetaClass*> seen;
  for (const CMetaClass* c = &metaClass; c && std::find(seen.begin(), seen.end(), c) == seen.end();
       c = ParentIn(*c, module)) {
    if (static_cast<int32_t>(seen.size()) == levels) return false;
    seen.push_back(c);
  }
  return true;
}

ObjectPlan BuildObjectPlan(const CMetaClass& metaClass, const CMetaModule& module) {
  ObjectPlan plan;
  // Parents as the module names them, up to a class that comes back. A set, not a scan of
  // the levels: a page of thousands of classes in one chain links each in linear time.
  std::unordered_set<const CMetaClass*> seen{&metaClass};
  for (const CMetaClass* c = &metaClass; c;) {
    ObjectPlan::Level& level = plan.levels.emplace_back();
    level.metaClass = c;
    level.constructor = c->FindPublicMethod("new");
    level.constructorEmpty = level.constructor && RunsNothing(*level.constructor);
    level.destructor = c->FindPublicMethod("delete");
    const std::vector<ObjectPlan::Member> members = LevelMembers(*c, module);
    level.first = static_cast<int32_t>(plan.members.size());
    level.count = static_cast<int32_t>(members.size());
    plan.members.insert(plan.members.end(), members.begin(), members.end());
    c = ParentIn(*c, module);
    if (c && !seen.insert(c).second) c = nullptr;
  }
  int32_t running = 0;
  for (size_t i = 0; i < plan.levels.size(); ++i) {
    const ObjectPlan::Level& level = plan.levels[i];
    plan.destructs = plan.destructs || level.destructor;
    if (level.constructor && !level.constructorEmpty && running++ == 0) plan.entered = static_cast<int32_t>(i);
  }
  if (running != 1) plan.entered = -1;
  for (size_t i = plan.levels.size(); i-- > 0;) PlanLevelInitializers(plan, plan.levels[i], module);
  NoteHeldInitials(plan);
  return plan;
}

void NoteHeldInitials(ObjectPlan& plan) {
  plan.heldInitials.clear();
  for (size_t i = 0; i < plan.members.size(); ++i) {
    if (HoldsReference(plan.members[i].initial)) plan.heldInitials.push_back(static_cast<int32_t>(i));
  }
}

void FoldConstantInitializers(ObjectPlan& plan) {
  std::vector<int32_t> users(plan.members.size());
  for (const ObjectPlan::Initializer& initializer : plan.initializers) {
    if (initializer.place >= 0) ++users[initializer.place];
  }
  std::erase_if(plan.initializers, [&](const ObjectPlan::Initializer& initializer) {
    if (!initializer.lowered || !lowered::IsConstant(*initializer.lowered)) return false;
    if (initializer.place < 0) return true;
    if (users[initializer.place] != 1) return false;
    plan.members[initializer.place].initial = initializer.lowered->constant;
    return true;
  });
  NoteHeldInitials(plan);
}
