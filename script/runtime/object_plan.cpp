// Building the plan of a class's instances.
#include "script/runtime/object_plan.h"

#include <algorithm>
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
// search by text finds them.
void EnterMembers(std::vector<ObjectPlan::Member>& level, const CMetaClass::VarMap& vars, const CMetaModule& module) {
  for (const auto& entry : vars) {
    const int32_t index = entry.second->GetName();
    const ObjectPlan::Member member{module.NameId(index), module.GetString(index).c_str()};
    auto at = std::lower_bound(level.begin(), level.end(), member.text, [](const ObjectPlan::Member& m, const char* t) {
      return CompareText(m.text, t) < 0;
    });
    if (at != level.end() && CompareText(at->text, member.text) == 0) continue;
    level.insert(at, member);
  }
}

void PlanInitializers(ObjectPlan& plan, const ObjectPlan::Level& level, const CMetaClass::VarMap& vars,
                      const CMetaModule& module) {
  for (const auto& entry : vars) {
    const CMetaExpr* initializer = entry.second->GetInitializer();
    if (!initializer) continue;
    // The first member of the name's number takes the value.
    const int32_t name = module.NameId(entry.second->GetName());
    int32_t place = -1;
    for (int32_t i = level.first; i < level.first + level.count; ++i) {
      if (plan.members[i].name == name) {
        place = i;
        break;
      }
    }
    plan.initializers.push_back({place, initializer});
  }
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

}  // namespace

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
    std::vector<ObjectPlan::Member> members;
    EnterMembers(members, c->PublicVars(), module);
    EnterMembers(members, c->PrivateVars(), module);
    level.first = static_cast<int32_t>(plan.members.size());
    level.count = static_cast<int32_t>(members.size());
    plan.members.insert(plan.members.end(), members.begin(), members.end());
    if (c->GetParent() < 0) break;
    c = module.FindClass(module.GetString(c->GetParent()).c_str());
    if (c && !seen.insert(c).second) c = nullptr;
  }
  int32_t running = 0;
  for (size_t i = 0; i < plan.levels.size(); ++i) {
    const ObjectPlan::Level& level = plan.levels[i];
    plan.destructs = plan.destructs || level.destructor;
    if (level.constructor && !level.constructorEmpty && running++ == 0) plan.entered = static_cast<int32_t>(i);
  }
  if (running != 1) plan.entered = -1;
  for (size_t i = plan.levels.size(); i-- > 0;) {
    PlanInitializers(plan, plan.levels[i], plan.levels[i].metaClass->PublicVars(), module);
    PlanInitializers(plan, plan.levels[i], plan.levels[i].metaClass->PrivateVars(), module);
  }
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
