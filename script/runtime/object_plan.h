// How an instance of a class is built and emptied by runs of the module that linked
// the class: its levels, the members of each in the order a level keeps them, the
// initialisers and the "new" and "delete" methods, worked out once instead of searched
// by name for every instance.
#pragma once

#include <cstdint>
#include <vector>

#include "common/vm_data.h"

class CMetaClass;
class CMetaExpr;
class CMetaFunction;
class CMetaModule;
struct LoweredOp;

struct ObjectPlan {
  struct Level {
    const CMetaClass* metaClass = nullptr;
    const CMetaFunction* constructor = nullptr;  // its public "new", or null
    bool constructorEmpty = false;  // "new" has no statements and no parameter defaults
    const CMetaFunction* destructor = nullptr;   // its public "delete", or null
    int32_t first = 0;  // its first member's place among all the instance's members
    int32_t count = 0;
  };
  // A member's name number, its text (the module's) and the value it starts with.
  struct Member {
    int32_t name;
    const char* text;
    _vm_data initial = VmNull();
  };
  struct Initializer {
    int32_t place;  // among all members; -1 when none takes the value (it runs for its effects)
    const CMetaExpr* node;
    const LoweredOp* lowered = nullptr;  // set by the lowering
  };

  std::vector<Level> levels;  // the class first, then its parents
  std::vector<Member> members;
  std::vector<Initializer> initializers;  // in the order they run: the root level's first
  // The places of members whose initial value holds a reference, counted for each instance.
  std::vector<int32_t> heldInitials;
  // Some level has a "delete" method.
  bool destructs = false;
  // The level of the one "new" method that runs anything when every other level's runs
  // nothing or is missing; -1 when none or several do.
  int32_t entered = -1;
};

// One class's own level of the plans of instances of it and of the classes under it, and
// its parent as the module names it: worked out for every class at the link, so that an
// instance of a class whose chain is too long to plan whole is planned from its levels'
// parts without searching any name.
struct LevelPart {
  ObjectPlan::Level level;  // its first member at 0
  std::vector<ObjectPlan::Member> members;
  std::vector<ObjectPlan::Initializer> initializers;  // places among the level's members
  const CMetaClass* parent = nullptr;
  // The levels of the class's chain, up to a class that comes back (CountChainLevels).
  int32_t levels = 0;
};

// Counts the levels of each part's chain, given the parts of every class of a module
// that its parents can be: in one walk of all, so a long chain takes linear time.
void CountChainLevels(const std::vector<LevelPart*>& parts);

// Notes which members start with a value that holds a reference, once the initial
// values are settled.
void NoteHeldInitials(ObjectPlan& plan);

// Moves the initialisers that are constants of their member alone into its initial
// value: they have no effect, so only the order of those sharing a member matters.
void FoldConstantInitializers(ObjectPlan& plan);
void FoldConstantInitializers(LevelPart& part);

// The part of metaClass's level for module, the module's class; its levels not counted.
LevelPart BuildLevelPart(const CMetaClass& metaClass, const CMetaModule& module);

// The plan of metaClass for instances made by runs of module, the module's class.
ObjectPlan BuildObjectPlan(const CMetaClass& metaClass, const CMetaModule& module);

// The same joined from the parts of module's link; false when some level has none.
bool JoinObjectPlan(const CMetaClass& metaClass, const CMetaModule& module, ObjectPlan& plan);
