// What the code generator refuses, with the exact texts and positions of its errors.
#include <gtest/gtest.h>

#include <string>

#include "codegen_support.h"

namespace {

using codegen::CompileSource;

// One expected refusal. The name only labels failure output. Cases with isCompileError false carry
// line and column 0, because CompileSource records no position for the exception object.
struct RefusalCase {
  const char* name;
  std::string source;
  bool isCompileError;  // else the plain exception object, without a position
  int32_t line;
  int32_t column;
  std::string message;
};

// Each source is compiled with the engine registry and must yield no module but a refusal. Its
// message, kind, line and column are then compared. ASSERT_TRUE returns from this function, so a
// case with no refusal skips the later cases instead of dereferencing an empty optional.
void ExpectRefusals(const std::vector<RefusalCase>& cases) {
  for (const RefusalCase& c : cases) {
    codegen::Compiled compiled = CompileSource(c.source);
    EXPECT_FALSE(compiled.module) << c.name;
    ASSERT_TRUE(compiled.refusal) << c.name;
    EXPECT_EQ(compiled.refusal->message, c.message) << c.name;
    EXPECT_EQ(compiled.refusal->isCompileError, c.isCompileError) << c.name;
    EXPECT_EQ(compiled.refusal->line, c.line) << c.name;
    EXPECT_EQ(compiled.refusal->column, c.column) << c.name;
  }
}

// The two sides of the name length limit: 128 is accepted in NeighboursThatAreAccepted, and 129 is
// refused in Declarations and Arguments.
const std::string kName128(128, 'n');
const std::string kName129(129, 'n');

// Lengths count bytes: "x" and 64 two-byte characters make 129 bytes.
std::string TwoByteName(int32_t characters, const char* last = "") {
  // The name is "x", then the given count of copies of one multi-byte character, then last. With
  // 64 copies it is refused; with 63 copies and "y" it sits one character shorter and is accepted.
  std::string name = "x";
  for (int32_t i = 0; i < characters; ++i) name += "变";
  return name + last;
}

// Positions are the lexer's: after a line feed the first byte stands at column 2.
TEST(CodegenRefusals, Names) {
  // Column trace for the first case: "@" is 1, "{" is 2, the blank is 3 and "echo(" spans 4 to 8,
  // so y is at 9. In the second, the line feed puts the first blank at column 2, so y is at 4.
  ExpectRefusals({
      {"undefined variable read", "@{ echo(y); }", true, 1, 9, "undefined var:y"},
      {"undefined variable assigned", "@{\n  y = 1; }", true, 2, 4, "undefined var:y"},
      {"a function named as a value", "@{ function f() end echo(f); }", true, 1, 26, "undefined var:f"},
      {"a class named as a value", "@{ class C end echo(C); }", true, 1, 21, "undefined var:C"},
      {"assigning a predefined object", "@{ stringbuffer = 1; }", true, 1, 4,
       "assign to internal var is not allowed:stringbuffer"},
      {"a var does not make a predefined object assignable", "@{ var array; array = 1; }", true, 1, 15,
       "assign to internal var is not allowed:array"},
      {"a comma outside a call", "@{ var a; a, a; }", true, 1, 12, "unexpected seperator:,"},
      {"a loop variable is not declared in its own collection", "@{ each (v, v) end }", true, 1, 13,
       "undefined var:v"},
      {"a block's var is unknown after the block", "@{ if (1) var x = 1; end echo(x); }", true, 1, 31,
       "undefined var:x"},
  });
}

TEST(CodegenRefusals, Calls) {
  ExpectRefusals({
      {"an undefined function", "@{ echo(1);\n nothing(1, 2); }", true, 2, 3,
       "function undefined:nothing,near:nothing(1, 2); }"},
      {"delete called plainly", "@{ delete(); }", true, 1, 4, "call to delete is not allowed"},
      {"new of a class the page lacks", "@{ var o = new(\"Nope\", 1); }", false, 0, 0,
       "class Nope not defined,near:\", 1); }"},  // a string's excerpt starts at its closing quote
      {"a method on null", "@{ null.m(); }", true, 1, 4, "call to null object"},
      {"a method on true", "@{ true.m(); }", true, 1, 4, "lvalue must be object type"},
      {"a method on a text constant", "@{ \"s\".m(); }", true, 1, 6, "lvalue must be object type"},
      {"a compound assignment inside an expression", "@{ var x; echo(x += 1); }", false, 0, 0,
       "wrong expr near: 1); }"},  // an operator's excerpt starts after it
      {"a private method of the base called plainly",
       "@{ class A private function f() end end class B : A public function g() f(); end end }", true, 0, 0,
       "parent private member function is not accessable: call Func=f at class=B"},
  });
}

// Loop context does not reach through a select or a function body. A break inside a select without
// a loop, or inside a function that is only called from a loop, is refused at the break. Throw in
// the main block uses return's message.
TEST(CodegenRefusals, Placement) {
  ExpectRefusals({
      {"break at the top", "@{ break; }", true, 1, 4, "break muse be in loop block,near:break; }"},
      {"continue at the top", "@{ continue; }", true, 1, 4, "continue muse be in loop block,near:continue; }"},
      {"break in a select without a loop", "@{ select (1) case (1) break; end }", true, 1, 24,
       "break muse be in loop block,near:break; end }"},
      {"break in a function called from a loop",
       "@{ function f() break; end var i; for (i = 0; i < 1; i++) f(); end }", true, 1, 17,
       "break muse be in loop block,near:break; end var i; for (i = 0; i < 1; i++) f(); end }"},
      {"return in the main block", "@{ echo(1); return 1; }", true, 1, 13, "return muse be in function,near:return 1; }"},
      {"throw in the main block", "@{ throw \"x\"; }", true, 1, 4, "return muse be in function,near:throw \"x\"; }"},
  });
}

// Duplicates are reported at the second name, with the excerpt running from there. Long names have
// an excerpt of the name's first 80 bytes. The catch case's excerpt starts at "catch" (column 8):
// its 11 bytes "catch (var " plus 69 bytes of name make 80. In the fifth-from-last case the
// duplicate class comes first in the text, but the duplicate function at column 54 is the one
// reported.
TEST(CodegenRefusals, Declarations) {
  ExpectRefusals({
      {"two top-level vars", "@{ var x = 1;\nvar x = 2; }", true, 2, 6, "变量名已定义：x,near:x = 2; }"},
      {"a var name of 64 two-byte characters", "@{ var " + TwoByteName(64) + "; }", true, 1, 8,
       "变量名太长：" + TwoByteName(64) + ",near:" + TwoByteName(64).substr(0, 80)},
      {"two vars in one block", "@{ if (1) var a; var a; end }", true, 1, 22, "变量名已定义：a,near:a; end }"},
      {"a var name of 129 bytes", "@{ var " + kName129 + "; }", true, 1, 8,
       "变量名太长：" + kName129 + ",near:" + kName129.substr(0, 80)},
      {"a local var name of 129 bytes", "@{ if (1) var " + kName129 + "; end }", true, 1, 15,
       "变量名太长：" + kName129 + ",near:" + kName129.substr(0, 80)},
      {"two functions", "@{ function f() end function f() end }", true, 1, 30,
       "函数名已定义：f,near:f() end }"},
      {"a function name of 129 bytes", "@{ function " + kName129 + "() end }", true, 1, 13,
       "函数名太长：" + kName129 + ",near:" + kName129.substr(0, 80)},
      {"two classes", "@{ class C end class C end }", true, 1, 22, "类名已定义：C,near:C end }"},
      {"a class name of 129 bytes", "@{ class " + kName129 + " end }", true, 1, 10,
       "类名太长：" + kName129 + ",near:" + kName129.substr(0, 80)},
      {"functions are declared before classes", "@{ class C end class C end function f() end function f() end }",
       true, 1, 54, "函数名已定义：f,near:f() end }"},
      {"a public and a private member of one name", "@{ class C public var x; private var x; end }", true, 1, 38,
       "名称已定义：x,near:x; end }"},
      {"a member name of 129 bytes", "@{ class C var " + kName129 + "; end }", true, 1, 16,
       "变量名太长：" + kName129 + ",near:" + kName129.substr(0, 80)},
      {"a public and a private method of one name",
       "@{ class C public function m() end private function m() end end }", true, 1, 53,
       "名称已定义：m,near:m() end end }"},
      {"a method name of 129 bytes", "@{ class C public function " + kName129 + "() end end }", true, 1, 28,
       "函数名太长：" + kName129 + ",near:" + kName129.substr(0, 80)},
      {"new declared only as private", "@{ class C function new() end end }", true, 1, 21,
       "名称已定义：new,near:new() end end }"},
      {"an each variable of 129 bytes", "@{ var a; each (" + kName129 + ", a) end }", true, 0, 0,
       "名称太长" + kName129 + ",near:"},
      {"a catch variable of 129 bytes", "@{ try catch (var " + kName129 + ") end }", true, 1, 8,
       "名称太长" + kName129 + ",near:catch (var " + kName129.substr(0, 69)},
  });
}

// Every default-value refusal is placed at the function's name, not at the default. Column 13 is
// the f in "@{ function f(", column 20 is the f after "var v; function ", and column 30 is the f
// of the second function. A text constant is refused like a variable.
TEST(CodegenRefusals, Arguments) {
  ExpectRefusals({
      {"two arguments of one name", "@{ function f(var a, var a) end }", true, 1, 26,
       "名称已定义：a,near:a) end }"},
      {"an argument name of 129 bytes", "@{ function f(var " + kName129 + ") end }", true, 1, 19,
       "参数名太长：" + kName129 + ",near:" + kName129.substr(0, 80)},
      {"a default naming a variable", "@{ var v; function f(var a = v) end }", true, 1, 20,
       "参数缺省值必须是常量表达式"},
      {"a default calling a function", "@{ function g() end function f(var a = g()) end }", true, 1, 30,
       "参数缺省值必须是常量表达式"},
      {"a text default", "@{ function f(var a = \"t\") end }", true, 1, 13, "参数缺省值必须是常量表达式"},
      {"a this default", "@{ function f(var a = this) end }", true, 1, 13, "参数缺省不可以是this或super"},
      {"a super default", "@{ function f(var a = super) end }", true, 1, 13, "参数缺省不可以是this或super"},
  });
}

// A cycle is reported at the first class of the cycle in declaration order, and its name sits at
// column 10 in "@{ class A". Z leads into the A, B, C cycle but is not in it, so A at column 26 is
// named. A and B form a finished chain, so only the later C and D loop is reported.
TEST(CodegenRefusals, InheritanceCycles) {
  ExpectRefusals({
      {"two classes based on each other", "@{ class A : B end class B : A end }", true, 1, 10,
       "class A inherits itself,near:A : B end class B : A end }"},
      {"a class based on itself", "@{ class S : S end }", true, 1, 10, "class S inherits itself,near:S : S end }"},
      {"a longer cycle is reported at its first class",
       "@{ class Z : A end class A : B end class B : C end class C : A end }", true, 1, 26,
       "class A inherits itself,near:A : B end class B : C end class C : A end }"},
      {"a loop after a chain already walked", "@{ class A : B end class B end class C : D end class D : C end }",
       true, 1, 38, "class C inherits itself,near:C : D end class D : C end }"},
  });
}

// Thousands of classes are checked in one walk each, not one per class and step.
TEST(CodegenRefusals, InheritanceOverManyClasses) {
  // The classes are named K0 to K3999, each based on the next. The last is based on Object for the
  // open chain, or on K0, which closes one cycle of 4000 classes.
  const int count = 4000;
  auto chain = [&](bool closed) {
    std::string page = "@{ ";
    for (int i = 0; i < count; ++i) {
      std::string base = i + 1 < count ? "K" + std::to_string(i + 1) : closed ? "K0" : "Object";
      page += "class K" + std::to_string(i) + " : " + base + " end ";
    }
    return page + "}";
  };
  codegen::Compiled open = CompileSource(chain(false));
  // The open chain must compile. On failure the refusal's message is streamed.
  EXPECT_TRUE(open.module) << open.refusal->message;
  codegen::Compiled closed = CompileSource(chain(true));
  ASSERT_TRUE(closed.refusal);
  // rfind with position 0 equal to 0 is a prefix test. The cycle must be named at K0, the first
  // class declared, whatever follows the excerpt.
  EXPECT_EQ(closed.refusal->message.rfind("class K0 inherits itself,near:", 0), 0u) << closed.refusal->message;
}

// The other side of the checks: what sits next to a refusal and is accepted.
TEST(CodegenRefusals, NeighboursThatAreAccepted) {
  // Each page sits one step from a refusal above: 128-byte names, shadowing in nested scopes,
  // break or continue nested in try or select inside a real loop, a catch name that reuses a page
  // var, and a base declared after its class.
  const std::string sources[] = {
      "@{ var " + kName128 + "; }",
      "@{ var " + TwoByteName(63, "y") + "; }",
      "@{ function f(var " + kName128 + ") end }",
      "@{ class " + kName128 + " end }",
      "@{ var a; each (" + kName128 + ", a) end }",
      "@{ if (1) var " + kName128 + "; end }",
      "@{ var x; if (1) var x = 2; end }",                  // a nested var is not the page's
      "@{ var i; for (i = 0; i < 1; i++) try break; catch end end }",
      "@{ var i; while (i) select (i) case (1) continue; end end }",
      "@{ function f(var a) var a; end }",                  // the body's scope is inside the arguments'
      "@{ class C public var x; public function f(var x) end end }",
      "@{ var e; try catch (var e) end }",
      "@{ if (1) throw 1; end }",                           // not directly in the main block
      "@{ class C : C2 end class C2 end }",                 // bases in any order
  };
  // Every page must give a module. A failure prints the source with the refusal text, or an empty
  // text when there is none.
  for (const std::string& source : sources) {
    codegen::Compiled compiled = CompileSource(source);
    EXPECT_TRUE(compiled.module) << source << ": " << (compiled.refusal ? compiled.refusal->message : "");
  }
}

}  // namespace
