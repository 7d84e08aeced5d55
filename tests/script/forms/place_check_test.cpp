// A variable's place in the executable form made wrong by hand, as a fault of the lowering
// would leave it: every access through it, in any build, finds the variable by name as
// the tree does, and nothing is read or written outside the variables.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "script/runtime/lowered_code.h"
#include "script/runtime/meta_function.h"
#include "tests/script/forms/forms_check.h"

namespace forms {

void PrintTo(const Run& run, std::ostream* out) {
  *out << "result " << run.result << ", output \"" << run.output << "\", error \"" << run.error << "\"";
}

}  // namespace forms

namespace {

const char kPage[] = R"(@{
var x = 42;
function reads(var p, var q)
  return p;
end
function writes(var p)
  p = 7;
  return p;
end
function declares(var p)
  var t = p + 1;
  return t;
end
function outer(var p)
  var t = p;
  if (p > 0)
    var u = p * 2;
    return t + u;
  end
  return t;
end
function loops(var p)
  var s = 0;
  var i = 0;
  while (i < p)
    var j = 0;
    for (j = 0; j < i; j++)
      s = s + j;
    end
    i = i + 1;
  end
  return s;
end
function walks(var list)
  var total = 0;
  each (v, list)
    var w = v * 2;
    total = total + w + x;
  end
  return total;
end
var list = array.Create();
list.Add(1, 2, 3);
echo(reads(1, 2), " ", writes(3), " ", declares(5), " ", outer(4), " ", outer(0), " ", loops(5), " ", walks(list), " ", x);
})";

// The operations of a function's body that pass, each once.
std::vector<LoweredOp*> OpsWhere(const CMetaModule& module, const char* function,
                                 const std::function<bool(const LoweredOp&)>& passes) {
  std::vector<LoweredOp*> found;
  std::vector<const LoweredOp*> seen;
  std::function<void(const LoweredOp*)> walk = [&](const LoweredOp* op) {
    if (!op || std::find(seen.begin(), seen.end(), op) != seen.end()) return;
    seen.push_back(op);
    if (passes(*op)) found.push_back(const_cast<LoweredOp*>(op));
    walk(op->a);
    walk(op->b);
    if (!op->IsWide()) return;
    walk(op->C());
    walk(op->D());
    for (int32_t i = 0; i < op->Count(); ++i) walk(op->List()[i]);
  };
  walk(module.FindFunction(function)->GetLowered()->body);
  return found;
}

std::vector<LoweredOp*> OpsOf(const CMetaModule& module, const char* function, int32_t metatype) {
  return OpsWhere(module, function, [&](const LoweredOp& op) { return op.node && op.node->GetMetaType() == metatype; });
}

struct Damage {
  const char* name;
  const char* function;
  int32_t metatype;  // of the operations whose place changes
  int32_t depth;
  int32_t position;
};

const Damage kDamages[] = {
    {"a read at another variable's place", "reads", MT_EXPR_LOCAL_VAR, 0, 1},
    {"a read past the end of the stack", "reads", MT_EXPR_LOCAL_VAR, 0, 1000000},
    {"a read deeper than the frames", "reads", MT_EXPR_LOCAL_VAR, 7, 0},
    {"a read one frame down past its end", "outer", MT_EXPR_LOCAL_VAR, 1, 50},
    {"a store past the end of the stack", "writes", MT_EXPR_ASSIGN_LOCAL, 0, 100},
    {"a store at another frame's place", "writes", MT_EXPR_ASSIGN_LOCAL, 1, 0},
    {"a declaration past the end of its frame", "declares", MT_VAR, 0, 9},
    {"a declaration at the parameter's place", "declares", MT_VAR, 0, 0},
    {"declarations past the ends of their frames", "outer", MT_VAR, 0, 1},
};

TEST(PlaceCheck, AWrongPlaceGivesTheTreesAnswer) {
  std::string why;
  forms::Run expected;
  {
    sobject<CMetaModule> module = forms::CompileModule(kPage, &why);
    ASSERT_TRUE(module) << why;
    expected = forms::RunOn(module.get(), true);
    ASSERT_EQ(expected.result, 0) << expected.error;
    int32_t missed = 0;
    EXPECT_EQ(forms::RunOn(module.get(), false, &missed), expected);
    EXPECT_EQ(missed, 0) << "the lowering's own places all hold their names";
  }
  for (const Damage& damage : kDamages) {
    sobject<CMetaModule> module = forms::CompileModule(kPage, &why);
    ASSERT_TRUE(module) << why;
    const std::vector<LoweredOp*> ops = OpsOf(*module, damage.function, damage.metatype);
    ASSERT_FALSE(ops.empty()) << damage.name;
    for (LoweredOp* op : ops) {
      op->slot.depth = damage.depth;
      op->slot.position = damage.position;
    }
    int32_t missed = 0;
    EXPECT_EQ(forms::RunOn(module.get(), false, &missed), expected) << damage.name;
    EXPECT_GT(missed, 0) << damage.name;
  }
}

// A loop takes the variables declared before it at their places unchecked, having checked
// those places once where it starts. Places the lowering got wrong for them, in the loop and
// in its check alike, make the check miss, and the loop then runs on the tree.
TEST(PlaceCheck, ALoopWhosePlacesMissRunsOnTheTree) {
  std::string why;
  sobject<CMetaModule> plain = forms::CompileModule(kPage, &why);
  ASSERT_TRUE(plain) << why;
  const forms::Run expected = forms::RunOn(plain.get(), true);
  ASSERT_EQ(expected.result, 0) << expected.error;
  const struct {
    const char* name;
    int32_t shift;
  } kShifts[] = {{"one place on", 1}, {"past the end of the stack", 1000000}};
  for (const auto& shift : kShifts) {
    sobject<CMetaModule> module = forms::CompileModule(kPage, &why);
    ASSERT_TRUE(module) << why;
    // The places each loop checks where it starts, and every operation of the function
    // that takes one of them unchecked.
    std::vector<LoweredOp*> checks;
    for (LoweredOp* loop : OpsWhere(*module, "loops", [](const LoweredOp& op) {
           return op.a && op.node && op.a->node == op.node && op.IsWide() && op.Count() > 0;
         })) {
      for (int32_t i = 0; i < loop->Count(); ++i) checks.push_back(const_cast<LoweredOp*>(loop->List()[i]));
    }
    ASSERT_FALSE(checks.empty()) << "the loops check the variables declared before them";
    const auto checked = [&](const VariablePlace& place) {
      return std::any_of(checks.begin(), checks.end(), [&](const LoweredOp* check) {
        return check->slot.name == place.name && check->slot.position == place.position;
      });
    };
    std::vector<LoweredOp*> unchecked = OpsWhere(*module, "loops", [&](const LoweredOp& op) {
      const bool entered = op.slot.depth == VariablePlace::kEntered || op.slot.depth == VariablePlace::kEnteredBelow;
      return entered && checked(op.slot);
    });
    ASSERT_FALSE(unchecked.empty()) << shift.name;
    for (LoweredOp* op : unchecked) op->slot.position += shift.shift;
    for (LoweredOp* check : checks) check->slot.position += shift.shift;
    int32_t missed = 0;
    EXPECT_EQ(forms::RunOn(module.get(), false, &missed), expected) << shift.name;
    EXPECT_GT(missed, 0) << shift.name;
  }
}

}  // namespace
