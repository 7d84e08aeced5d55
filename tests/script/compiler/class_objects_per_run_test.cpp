// The class objects "map", "array", "node" and the other VyBase names: each run has its own.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/script/compiler/codegen_support.h"

namespace {

TEST(ClassObjectsPerRun, APageLeavesNothingInTheClassObjects) {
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

TEST(ClassObjectsPerRun, AnInstanceInAClassObjectIsDeletedWithItsPage) {
  // The map goes as the run ends, while the page can still show what its "delete" says.
  EXPECT_EQ(codegen::Output("@{ class Kept public function delete() echo(\"gone\"); end end\n"
                            "map[\"k\"] = new(\"Kept\"); echo(\"end;\"); }"),
            "end;gone");
  EXPECT_EQ(codegen::Output("@{ class Kept public function delete() echo(\"gone\"); end end\n"
                            "map[\"k\"] = new(\"Kept\"); echo(\"halt;\"); halt(); }"),
            "halt;gone");
}

TEST(ClassObjectsPerRun, AHostsObjectReplacesTheClassObjectAndKeepsItsInstances) {
  ScriptRegistry registry;
  RegisterBuiltins(registry, LibraryRoots{VybaseRoot(), nullptr, nullptr});
  registry.SetObject("map", VybaseRoot()->CreateMap());
  {
    codegen::Compiled first = codegen::CompileSource(
        "@{ class Kept public var n = 7; public function Name() return \"kept\" + n; end end\n"
        "map[\"k\"] = new(\"Kept\"); }",
        &registry);
    ASSERT_TRUE(first.module);
    EXPECT_EQ(codegen::RunModule(first.module.get(), &registry).result, 0);
  }
  // The host's object is shared, and the instance in it keeps its module: a later
  // page still calls its methods and reads its members.
  EXPECT_EQ(codegen::Output("@{ echo(map[\"k\"].Name(), map[\"k\"].n); map[\"k\"] = null; }", &registry),
            "kept77");
}

TEST(ClassObjectsPerRun, EightThreadsWriteTheMapAtOnce) {
  codegen::Compiled page = codegen::CompileSource(
      "@{ class Item public var n = 0; end\n"
      "var i; for (i = 0; i < 2000; i++) var it = new(\"Item\"); it.n = i; map[\"k\" + (i % 50)] = it; end\n"
      "var count = 0; var sum = 0; each (v, map) count = count + 1; sum = sum + v.n; end\n"
      "echo(count, \":\", sum); }");
  ASSERT_TRUE(page.module);
  std::vector<std::string> outputs(8);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < outputs.size(); ++t) {
    threads.emplace_back([&, t] { outputs[t] = codegen::RunModule(page.module.get()).output; });
  }
  for (std::thread& thread : threads) thread.join();
  // The last 50 values written, 1950 to 1999, whatever the other runs did meanwhile.
  for (const std::string& output : outputs) EXPECT_EQ(output, "50:98725");
}

}  // namespace
