// Found in review, not yet mended (the runtime owner's part, with a decision to make):
// the class objects that the engine registers ("map", "array", "node") are made once
// and shared by every page and every thread, and a page may store values in them
// (map["k"] = v and array + v are allowed on class objects, and every member of
// "node" works). A stored script-class instance outlives its page's module: a later
// page, or the registry clearing when the engine unloads, uses its freed class
// (ASan: heap-use-after-free in _UserObject::GetTypeName). Two pages writing at once
// race on one std::map (ThreadSanitizer reports it). One mend: give each run its own
// class objects for these names, made from the VyBase root when the run starts, so a
// page sees what it stored for the rest of that run and nothing is left afterwards.
// Enable with --gtest_also_run_disabled_tests once mended.
#include <gtest/gtest.h>

#include "tests/script/compiler/codegen_support.h"

namespace {

TEST(ReviewSharedClassObjects, DISABLED_APageLeavesNothingInTheClassObjects) {
  {
    codegen::Compiled first = codegen::CompileSource(
        "@{ class Kept public function Name() return \"kept\"; end end\n"
        "map[\"k\"] = new(\"Kept\"); var a = array + new(\"Kept\"); node.Name = \"changed\";\n"
        "echo(map[\"k\"].Name(), array.Count); }");
    ASSERT_TRUE(first.module);
    EXPECT_EQ(codegen::RunModule(first.module.get()).output, "kept1") << "within its run a page sees what it stored";
  }  // the first page's module is gone here, and with it the class Kept
  EXPECT_EQ(codegen::Output("@{ each (v, map) echo(typeof(v), v.Name()); end\n"
                            "each (v, array) echo(typeof(v), v.Name()); end\n"
                            "echo(array.Count, \"[\", node.Name, \"]\"); }"),
            "0[]");
}

}  // namespace
