// Whole pages compiled by the driver and run in a script context, by their output.
#include <gtest/gtest.h>

#include "codegen_support.h"

namespace {

using codegen::Output;

// Switches sstring to engine strings once, before any test in this binary runs; gtest owns and
// deletes the environment.
class EngineStrings : public ::testing::Environment {
 public:
  void SetUp() override { sstring::UseEngineStrings(true); }
};
// Assigning the result to a namespace-scope constant registers the environment during static
// initialisation, ahead of the tests.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new EngineStrings);

// A page's source and the exact text it must print.
struct PageCase {
  const char* name;
  const char* source;
  const char* output;
};

// Compiles and runs each page and compares its whole output, naming the case on failure; later
// cases still run after one fails.
void ExpectOutputs(const PageCase* begin, const PageCase* end) {
  for (const PageCase* c = begin; c != end; ++c) EXPECT_EQ(Output(c->source), c->output) << c->name;
}

TEST(CodegenPages, Statements) {
  // In the x = x op y row, x = x + f() reads x as 1 before f sets it to 100, so 1 + 5 = 6, and x
  // += f() gives 6 + 5 = 11. n goes 7 / 2 = 3, then 2, 6, 7, 6 and 6 % 4 = 2, and 1 && 0 is 0. The
  // compound row goes 2 * 5 = 10, then 11, then 10. In the for row continue skips 1 and break
  // stops at 4, leaving 023. In the select-in-loop row break ends the loop at 2.
  const PageCase cases[] = {
      {"empty page", "", ""},
      {"text only", "<p>hi</p>", "<p>hi</p>"},
      {"text around code", "a@{ echo(1 + 2); }b@{ echo(\"c\") }", "a3bc"},
      {"var and assignment", "@{ var x = 1; x = x + 4; echo(x); }", "5"},
      {"var without value is null", "@{ var x; echo(typeof(x)); }", "null"},
      {"compound and increment at the root", "@{ var x = 2; x *= 5; x++; x -= 1; echo(x); }", "10"},
      {"x = x op y reads x before the right side runs",
       "@{ var x = 1; function f() x = 100; return 5; end x = x + f(); echo(x, \",\"); x += f(); echo(x, \",\");"
       " var s = \"a\"; function g() s = \"zz\"; return \"b\"; end s = s + g(); echo(s, \",\");"
       " var n = 7; n = n / 2; n -= 1; n *= 3; n++; n--; n = n % 4; echo(n, \",\"); var b = 1; b = b && 0; echo(b); }",
       "6,11,ab,2,0"},
      {"if else", "@{ var x = 3; if (x > 2) echo(\"big\"); else echo(\"small\"); end }", "big"},
      {"if without else", "@{ if (0) echo(\"no\"); end echo(\"after\"); }", "after"},
      {"nested if in else", "@{ var x = 1; if (x == 0) echo(0); else if (x == 1) echo(1); end end }", "1"},
      {"while", "@{ var i = 0; while (i < 3) echo(i); i++; end }", "012"},
      {"do when runs once", "@{ var i = 9; do echo(i); when (i < 5); }", "9"},
      {"for with break and continue",
       "@{ var i; for (i = 0; i < 10; i++) if (i == 1) continue; end if (i == 4) break; end echo(i); end }",
       "023"},
      {"for without condition", "@{ var i = 0; for (;;) i++; if (i > 2) break; end end echo(i); }", "3"},
      {"each over an array", "@{ var a = array.Create(); a.Add(\"x\"); a.Add(\"y\"); each (v, a) echo(v); end }",
       "xy"},
      {"each variable hides an outer one",
       "@{ var v = \"out\"; var a = array.Create(); a.Add(1); each (v, a) echo(v); end echo(v); }", "1out"},
      {"select with else", "@{ select (5) case (1) echo(\"one\"); case (5) echo(\"five\"); else echo(\"?\"); end }",
       "five"},
      {"select falls to else", "@{ select (\"z\") case (\"a\") echo(1); else echo(\"else\"); end }", "else"},
      {"break in a select inside a loop",
       "@{ var i; for (i = 0; i < 5; i++) select (i) case (2) break; end echo(i); end }", "01"},
      {"try catches a throw", "@{ try echo(1); throw \"bad\"; echo(2); catch (var e) echo(e); end }", "1bad"},
      {"try catches a division by zero", "@{ var zero = 0; try echo(1 / zero); catch (var e) echo(\"caught\"); end }", "caught"},
      {"catch without variable", "@{ try throw 1; catch echo(\"c\"); end }", "c"},
      {"catch variable hides an outer one",
       "@{ var e = \"outer\"; try throw \"inner\"; catch (var e) echo(e); end echo(e); }", "innerouter"},
      {"halt ends the page", "a@{ halt(); }b", "a"},
      {"a return inside an if at the top compiles; not taken, the page goes on",
       "@{ echo(1); if (0) return; end echo(2); }", "12"},
      {"question", "@{ var x = 2; echo(x > 1 ? \"y\" : \"n\"); }", "y"},
      {"index get and set",
       "@{ var a = array.Create(); a.Add(1); a.Add(2); a[1] = 7; echo(a[0] + a[1]); }", "8"},
      {"a var may be read in its own initialiser", "@{ function f() var x = x; echo(typeof(x)); end f(); }",
       "null"},
      {"block vars end with their block", "@{ if (1) var x = 1; end if (1) var x = 2; echo(x); end }", "2"},
  };
  ExpectOutputs(std::begin(cases), std::end(cases));
}

TEST(CodegenPages, ExpressionsAndNames) {
  // 0 + "12" casts the text to 12 and 1 is then added: 13. "" + 5 casts to "5" and the 1 is
  // appended: 51. With the 0 on the right, "12" + 0 appends it: 120. The logic row prints 2 for 0
  // || 2, so || yields its operand. In the name-sharing row x, x() and new("x") reach the
  // variable, the function and the class apart. In the dynamic scope row show reads run's local
  // shared rather than the page's null one.
  const PageCase cases[] = {
      {"0 + x casts to int", "@{ echo(0 + \"12\" + 1); }", "13"},
      {"\"\" + x casts to string", "@{ echo(\"\" + 5 + 1); }", "51"},
      {"0.0 + x casts to double", "@{ echo(typeof(0.0 + 1)); }", "double"},
      {"x + 0 is an addition", "@{ echo(\"12\" + 0); }", "120"},
      {"comparisons", "@{ echo(1 < 2, 2 <= 2, 3 > 4, 4 >= 4, 1 == 1, 1 <> 1); }", "110110"},  // bools print as digits
      {"logic and not", "@{ echo(!0, 1 && 0, 0 || 2); }", "102"},
      {"stringbuffer is read as a predefined object",
       "@{ var b = stringbuffer.Create(); b.Add(\"p\"); b.Add(\"q\"); echo(b); }", "pq"},
      {"a page var named like a function and a class",
       "@{ function x() return \"f\"; end class x end var x = \"v\"; echo(x, x(), typeof(new(\"x\"))); }",
       "vfx"},
      {"functions are declared before the code", "@{ echo(later(2)); function later(var n) return n * 3; end }", "6"},
      {"a native shadows a page function", "@{ function typeof(var v) return \"page\"; end echo(typeof(1)); }",
       "int"},
      {"the page function is still reached by name",
       "@{ function typeof(var v) return \"page\"; end echo(__modulecall(\"typeof\", 1)); }", "page"},
      {"dynamic scope reaches the caller's variables",
       "@{ function show() echo(shared); end function run() var shared = \"s\"; show(); end var shared; run(); }",
       "s"},
  };
  ExpectOutputs(std::begin(cases), std::end(cases));
}

TEST(CodegenPages, Functions) {
  // The defaults print as 1, 2, then the character 'c' as its code 99, true as 1, null's type, 2.5
  // and -1. In the local-sharing row the block's a is 2 until the block ends, then the argument's
  // 1 is back: 21.
  const PageCase cases[] = {
      {"defaults fill missing arguments",
       "@{ function f(var a, var b = 2, var c = 'c', var d = true, var e = null, var g = 2.5, var h = -1)"
       " echo(a, b, c, d, typeof(e), g, h); end f(1); }",
       "12991null2.5-1"},
      {"given arguments replace defaults", "@{ function f(var a = 1, var b = 2) return a + b; end echo(f(10, 20)); }",
       "30"},
      {"return without value", "@{ function f() return; end echo(typeof(f())); }", "null"},
      {"recursion", "@{ function fib(var n) if (n < 2) return n; end return fib(n - 1) + fib(n - 2); end echo(fib(10)); }",
       "55"},
      {"throw from a function to the caller's try",
       "@{ function f() throw \"up\"; end try f(); catch (var e) echo(e); end }", "up"},
      {"a local may share an argument's name", "@{ function f(var a) if (1) var a = 2; echo(a); end echo(a); end f(1); }",
       "21"},
      {"an argument named like a function", "@{ function g() end function f(var g) echo(g); end f(4); }", "4"},
  };
  ExpectOutputs(std::begin(cases), std::end(cases));
}

// Pages that open with a class C whose "delete" shows its tag and what o reads, in
// two statements; each case is a name, the rest of the page and its output.
using TaggedCase = std::string[3];
// Each case's text follows the opening and closes the "@{" itself. Because delete prints its
// closing bracket in a second statement, a flow that cut a delete short would leave the bracket
// out.
template <size_t N>
void ExpectTaggedOutputs(const TaggedCase (&cases)[N]) {
  // t becomes the tag. typeof(o) shows what o holds while delete runs, which is int in every case
  // here.
  const std::string opening =
      "@{ class C public var tag; public function new(var t) tag = t; end"
      " public function delete() echo(\"[\", tag, typeof(o)); echo(\"]\"); end end var o = 1; ";
  // Each case is compiled and run as a separate page, with the case name on failure.
  for (const TaggedCase& c : cases) EXPECT_EQ(Output(opening + c[1]), c[2]) << c[0];
}

// Flows leave through loops, try, using and blocks to the statement that takes them, and
// "delete" methods that run on the way run whole.
TEST(CodegenPages, FlowsLeaveThroughBlocks) {
  // Return from each gives 2 * 10 = 20. In the do when row k = 1 and 2 continue without echoing, 3
  // and 4 are echoed, and the loop ends with k at 4. In the using rows the object's delete prints
  // before the return value or the caught text. In the break row, i = 2 leaves through the try
  // without reaching catch, leaving 01.
  const TaggedCase cases[] = {
      {"return from a loop in a function",
       "function f() var i; for (i = 0; i < 9; i++) if (i == 2) return i; end end return 9; end echo(f()); }", "2"},
      {"return from each",
       "function f() var a = array.Create(); a.Add(1); a.Add(2); each (v, a) if (v == 2) return v * 10; end end end"
       " echo(f()); }", "20"},
      {"return passes a try", "function f() try return 1; catch (var e) echo(\"no\"); end return 2; end echo(f()); }",
       "1"},
      {"a local's delete runs whole as its function returns",
       "function f() var k = new(\"C\", \"L\"); return 1; end echo(f()); }", "[Lint]1"},
      {"using ends its object, then the return goes on",
       "function f() using (new(\"C\", \"U\")) return 5; end return 0; end echo(f()); }", "[Uint]5"},
      {"break passes a try", "var i; for (i = 0; i < 5; i++) try if (i == 2) break; end echo(i); catch echo(\"x\"); end"
       " end }", "01"},
      {"continue passes a try", "var i; for (i = 0; i < 3; i++) try if (i == 1) continue; end echo(i); catch end end }",
       "02"},
      {"continue in do when skips the condition",
       "var k = 0; do k++; if (k < 3) continue; end echo(k); when (k < 4); }", "34"},
      {"throw leaves a loop for the try around it",
       "var i; try for (i = 0; i < 5; i++) if (i == 1) throw \"out\" + i; end end catch (var e) echo(e); end }",
       "out1"},
      {"throw passes using", "try using (new(\"C\", \"T\")) throw \"u\"; end catch (var e) echo(e); end }", "[Tint]u"},
      {"break ends only the inner loop", "while (1) while (1) break; end echo(\"w\"); break; end echo(\".\"); }", "w."},
  };
  ExpectTaggedOutputs(cases);
}

// Releasing a variable may run a "delete" method, so when values die is visible.
TEST(CodegenPages, VariablesDieInNameOrder) {
  // Declared b, a, c, the frame's objects die c, b, a by name; the string and the int die too but
  // print nothing. In the members row, setting b to 2 through __prop kills its old C at once, so
  // [bint] comes before 2, and only a dies at d = null.
  const TaggedCase cases[] = {
      {"a frame's objects die greatest name first",
       "function f() var b = new(\"C\", \"b\"); var a = new(\"C\", \"a\"); var s = \"s\";"
       " var c = new(\"C\", \"c\"); var z = 3; end f(); }",
       "[cint][bint][aint]"},
      {"a block's objects die with the block",
       "if (1) var q2 = new(\"C\", \"q2\"); var q1 = new(\"C\", \"q1\"); end echo(\"|\"); }",
       "[q2int][q1int]|"},
      {"a variable holds its new value while its old value dies", "o = new(\"C\", \"o\"); o = 5; echo(o); }",
       "[oint]5"},
      {"an instance's members die in name order; natives reach them by text",
       "class D public var b; private var a; public function init(var x, var y) a = x; b = y; end end"
       " var d = new(\"D\"); d.init(new(\"C\", \"a\"), new(\"C\", \"b\")); echo(typeof(__prop(d, \"b\")));"
       " __prop(d, \"b\", 2); echo(__prop(d, \"b\")); d = null; }",
       "C[bint]2[aint]"},
      {"a replaced local dies at once", "function g() var o = new(\"C\", \"g\"); o = 2; echo(\";\"); end g(); }",
       "[gint];"},
  };
  ExpectTaggedOutputs(cases);
}

TEST(CodegenPages, Classes) {
  // In the first row newA already sees a's initialiser, ia. In the super row show runs at level 0
  // of B: x reads bx, who() and this.who() both give B, and this == this is 0 because each this is
  // a new view. Back in run, x reads set2 and this == this is 1. In the using row delete runs as
  // using ends, between in and |, so the later r = null prints nothing.
  const PageCase cases[] = {
      {"new runs initialisers and constructors root first, delete the other way",
       "@{ class A public var a = \"ia\"; public function new() echo(\"newA:\", a); end"
       " public function delete() echo(\"delA\"); end end"
       " class B : A public function new() echo(\"newB\"); end public function delete() echo(\"delB\"); end end"
       " var o = new(\"B\"); o = null; echo(\".\"); }",
       "newA:ianewBdelBdelA."},
      {"constructor arguments and members",
       "@{ class P private var x; public function new(var v) x = v; end public function get() return x; end end"
       " var p = new(\"P\", 7); echo(p.get()); }",
       "7"},
      {"an unqualified method call is a call on this",
       "@{ class C public function a() return b() + 1; end private function b() return 1; end end"
       " echo(new(\"C\").a()); }",
       "2"},
      {"inherited members and methods",
       "@{ class Base public var n = 1; public function twice() return n * 2; end end"
       " class D : Base public function run() n = 5; return twice(); end end echo(new(\"D\").run()); }",
       "10"},
      {"super reaches the parent's method",
       "@{ class A public function who() return \"A\"; end end"
       " class B : A public function who() return \"B\" + super.who(); end end echo(new(\"B\").who()); }",
       "BA"},
      {"this in a method reached through super is a new view at level 0 each time",
       "@{ class A public var x = \"ax\"; public function who() return \"A\"; end"
       " public function show() echo(x, who(), this.who(), this == this); x = \"set\"; this.x = this.x + 2; end end"
       " class B : A public var x = \"bx\"; public function who() return \"B\"; end"
       " public function run() super.show(); echo(x, this == this); end end var b = new(\"B\"); b.run(); }",
       "bxBB0set21"},
      {"public member set through a receiver",
       "@{ class C public var v; end var c = new(\"C\"); c.v = 3; echo(c.v); }", "3"},
      {"a class without new gets one", "@{ class E end echo(typeof(new(\"E\"))); }", "E"},
      {"a class named by a variable is not checked when compiling",
       "@{ class K public function new() echo(\"k\"); end end var n = \"K\"; new(n); }", "k"},
      {"a base the page lacks leaves one level",
       "@{ class C : Missing public function f() return 1; end end echo(new(\"C\").f()); }", "1"},
      {"using ends its object: its last release runs no second delete",
       "@{ class R public function delete() echo(\"closed\"); end end var r = new(\"R\"); using (r) echo(\"in\"); end"
       " echo(\"|\"); r = null; }",
       "inclosed|"},
      {"a method may share a module function's name",
       "@{ function f() return \"mod\"; end class C public function f() return \"meth\"; end"
       " public function g() return f(); end end echo(new(\"C\").g(), f()); }",
       "methmod"},
  };
  ExpectOutputs(std::begin(cases), std::end(cases));
}

}  // namespace
