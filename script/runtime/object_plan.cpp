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
void PlanInitializers(LevelPart& part, const std::unordered_map<int32_t, int32_t>& places,
                      const CMetaClass::VarMap& vars, const CMetaModule& module) {
  for (const auto& entry : vars) {
    const CMetaExpr* initializer = entry.second->GetInitializer();
    if (!initializer) continue;
    const auto found = places.find(module.NameId(entry.second->GetName()));
    part.initializers.push_back({found == places.end() ? -1 : found->second, initializer});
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

// The parent of c as module names it, or null.
const CMetaClass* ParentIn(const CMetaClass& c, const CMetaModule& module) {
  return c.GetParent() < 0 ? nullptr : module.FindClass(module.GetString(c.GetParent()).c_str());
}

}  // namespace

void CountChainLevels(const std::vector<LevelPart*>& parts) {
  // Walks the parents from each part not counted yet until one counted, none or one on
  // the walk itself; a part on the walk holds minus its place there plus one.
  std::vector<LevelPart*> walk;
  for (LevelPart* start : parts) {
    if (start->levels > 0) continue;
    walk.clear();
    int32_t below = 0;  // the levels under the walk's last part
    for (LevelPart* at = start;;) {
      at->levels = -static_cast<int32_t>(walk.size()) - 1;
      walk.push_back(at);
      if (!at->parent) break;
      LevelPart* next = &const_cast<CMetaClass*>(at->parent)->LinkedPart();
      if (next->levels > 0) {
        below = next->levels;
        break;
      }
      if (next->levels < 0) {
        // A class that comes back: each class of the loop has the whole loop.
        const size_t from = static_cast<size_t>(-next->levels - 1);
        below = static_cast<int32_t>(walk.size() - from);
        for (size_t i = from; i < walk.size(); ++i) walk[i]->levels = below;
        walk.resize(from);
        break;
      }
      at = next;
    }
    for (size_t i = walk.size(); i-- > 0;) walk[i]->levels = ++below;
  }
}

LevelPart BuildLevelPart(const CMetaClass& metaClass, const CMetaModule& module) {
  LevelPart part;
  ObjectPlan::Level& level = part.level;
  level.metaClass = &metaClass;
  level.constructor = metaClass.FindPublicMethod("new");
  level.constructorEmpty = level.constructor && RunsNothing(*level.constructor);
  level.destructor = metaClass.FindPublicMethod("delete");
  part.members = LevelMembers(metaClass, module);
  level.count = static_cast<int32_t>(part.members.size());
  // The first member of a name's number takes the value of its initialisers: found by a
  // map, as a class of thousands of members would take the square of them by a scan.
  std::unordered_map<int32_t, int32_t> places;
  for (int32_t i = 0; i < level.count; ++i) places.try_emplace(part.members[i].name, i);
  PlanInitializers(part, places, metaClass.PublicVars(), module);
  PlanInitializers(part, places, metaClass.PrivateVars(), module);
  part.parent = ParentIn(metaClass, module);
  part.levels = 0;
  return part;
}

namespace {

// The plan of the levels whose parts are given, the class's first.
ObjectPlan JoinParts(const std::vector<const LevelPart*>& parts) {
  ObjectPlan plan;
  size_t members = 0, initializers = 0;
  for (const LevelPart* part : parts) {
    members += part->members.size();
    initializers += part->initializers.size();
  }
  plan.levels.reserve(parts.size());
  plan.members.reserve(members);
  plan.initializers.reserve(initializers);
  for (const LevelPart* part : parts) {
    ObjectPlan::Level& level = plan.levels.emplace_back(part->level);
    level.first = static_cast<int32_t>(plan.members.size());
    plan.members.insert(plan.members.end(), part->members.begin(), part->members.end());
  }
  int32_t running = 0;
  for (size_t i = 0; i < plan.levels.size(); ++i) {
    const ObjectPlan::Level& level = plan.levels[i];
    plan.destructs = plan.destructs || level.destructor;
    if (level.constructor && !level.constructorEmpty && running++ == 0) plan.entered = static_cast<int32_t>(i);
  }
  if (running != 1) plan.entered = -1;
  // The root level's initialisers run first.
  for (size_t i = parts.size(); i-- > 0;) {
    for (ObjectPlan::Initializer initializer : parts[i]->initializers) {
      if (initializer.place >= 0) initializer.place += plan.levels[i].first;
      plan.initializers.push_back(initializer);
    }
  }
  NoteHeldInitials(plan);
  return plan;
}

}  // namespace

ObjectPlan BuildObjectPlan(const CMetaClass& metaClass, const CMetaModule& module) {
  // Parents as the module names them, up to a class that comes back. A set, not a scan of
  // the levels: a page of thousands of classes in one chain links each in linear time.
  std::unordered_set<const CMetaClass*> seen{&metaClass};
  std::vector<LevelPart> parts;
  for (const CMetaClass* c = &metaClass; c;) {
    parts.push_back(BuildLevelPart(*c, module));
    c = parts.back().parent;
    if (c && !seen.insert(c).second) c = nullptr;
  }
  std::vector<const LevelPart*> levels;
  for (const LevelPart& part : parts) levels.push_back(&part);
  return JoinParts(levels);
}

bool JoinObjectPlan(const CMetaClass& metaClass, const CMetaModule& module, ObjectPlan& plan) {
  const LevelPart* part = metaClass.PartFor(&module);
  if (!part) return false;
  std::vector<const LevelPart*> parts;
  parts.reserve(static_cast<size_t>(part->levels));
  for (int32_t left = part->levels; left > 0; --left) {
    if (!part) return false;
    parts.push_back(part);
    part = part->parent ? part->parent->PartFor(&module) : nullptr;
  }
  plan = JoinParts(parts);
  return true;
}

void NoteHeldInitials(ObjectPlan& plan) {
  plan.heldInitials.clear();
  for (size_t i = 0; i < plan.members.size(); ++i) {
    if (HoldsReference(plan.members[i].initial)) plan.heldInitials.push_back(static_cast<int32_t>(i));
  }
}

namespace {

// Initialisers of places among members; one of a member alone moves into its initial value.
void FoldConstants(std::vector<ObjectPlan::Initializer>& initializers, std::vector<ObjectPlan::Member>& members) {
  std::vector<int32_t> users(members.size());
  for (const ObjectPlan::Initializer& initializer : initializers) {
    if (initializer.place >= 0) ++users[initializer.place];
  }
  std::erase_if(initializers, [&](const ObjectPlan::Initializer& initializer) {
    if (!initializer.lowered || !lowered::IsConstant(*initializer.lowered)) return false;
    if (initializer.place < 0) return true;
    if (users[initializer.place] != 1) return false;
    members[initializer.place].initial = initializer.lowered->constant;
    return true;
  });
}

}  // namespace

void FoldConstantInitializers(ObjectPlan& plan) {
  FoldConstants(plan.initializers, plan.members);
  NoteHeldInitials(plan);
}

void FoldConstantInitializers(LevelPart& part) { FoldConstants(part.initializers, part.members); }
