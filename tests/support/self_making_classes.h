// Classes whose making makes another instance of the same class, directly or round a ring
// of classes, by every path object making takes: such a page must end as endless
// recursion does, with "call stack overflow", wherever it runs.
#pragma once

#include <string>
#include <vector>

namespace test_support {

struct SelfMakingClasses {
  const char* what;
  const char* classes;  // new("A") starts the recursion
};

inline const std::vector<SelfMakingClasses>& SelfMakingClassesTable() {
  static const std::vector<SelfMakingClasses> table = {
      {"a member initialiser makes its own class", "class A public var child = new(\"A\"); end"},
      {"a private member initialiser", "class A var child = new(\"A\"); end"},
      {"two classes' initialisers in a ring",
       "class A public var b = new(\"B\"); end class B public var a = new(\"A\"); end"},
      {"three in a ring, one of them through its constructor",
       "class A public var b = new(\"B\"); end class B public function new() var c = new(\"C\"); end end "
       "class C public var a = new(\"A\"); end"},
      {"a constructor makes its own class", "class A public function new() var c = new(\"A\"); end end"},
      {"a constructor with an argument", "class A public var c = null; public function new(var n) c = new(\"A\", n); end end"},
      {"a base class's initialiser makes the derived class",
       "class Base public var x = new(\"A\"); end class A : Base public var y = 1; end"},
      {"an initialiser calls a function that makes its class",
       "function make() return new(\"A\"); end class A public var c = make(); end"},
      {"an initialiser makes its class with an empty constructor",
       "class A public var c = new(\"A\", 1); public function new(var n) end end"},
  };
  return table;
}

// The page that makes an A and says "done" (never reached), and the one that catches
// the error, says what it was and goes on.
inline std::string SelfMakingPage(const SelfMakingClasses& c) {
  return std::string("@{ ") + c.classes + " var o = new(\"A\"); echo(\"done\"); }";
}
inline std::string SelfMakingPageCaught(const SelfMakingClasses& c) {
  return std::string("@{ ") + c.classes + " try var o = new(\"A\"); catch (var e) echo(e.Desc); end echo(\" after\"); }";
}

}  // namespace test_support
