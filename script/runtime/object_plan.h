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

// Notes which members start with a value that holds a reference, once the initial
// values are settled.
void NoteHeldInitials(ObjectPlan& plan);

// Moves the initialisers that are constants of their member alone into its initial
// value: they have no effect, so only the order of those sharing a member matters.
void FoldConstantInitializers(ObjectPlan& plan);

// True when the chain of metaClass, its parents as module names them, has at most
// levels levels.
bool ChainWithin(const CMetaClass& metaClass, const CMetaModule& module, int32_t levels);

// The plan of metaClass for instances made by runs of module, the module's class.
ObjectPlan BuildObjectPlan(const CMetaClass& metaClass, const CMetaModule& module);
