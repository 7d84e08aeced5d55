// Pages that meet the executable form's inline cases (variables at their places, updates
// of a number in place, loop and "if" conditions and loop steps worked out inside the
// statement) with values each case must hand back to the general rules: both forms agree.
#include <gtest/gtest.h>

#include <string>

#include "tests/script/forms/forms_check.h"

namespace {

// One page for the inline test; name is printed with any failure to say which page differs.
struct Case {
  const char* name;
  const char* body;  // the page's code inside @{ }
};

// Each body drives values that the inline cases must hand back: variables turning 2.5, "3", true,
// null or 3000000000L midway, names declared only by a caller or by no frame, and divisions by
// zero caught by try. Worked numbers: 2147483 * 1000 + 600 is 2147483600, and ten additions of 10
// reach 2147483700, past the largest 32-bit int, 2147483647. 0 - 214748364 * 10 - 8 is the
// smallest, -2147483648, whose quotient by -1 does not fit. The select subjects 16777216 and 5096
// equal the cases 65536 * 256 and 4096 + 1000.
const Case kCases[] = {
    {"sum wraps past the largest int",
     "var s = 2147483 * 1000 + 600; var i = 0;\n"
     "for (i = 0; i < 10; i++) s = s + 10; end\n"
     "echo(s, \" \");\n"
     "var p = 3; for (i = 0; i < 40; i++) p = p * 7; end echo(p, \" \");\n"
     "var m = 0 - s; for (i = 10; i > 0; i--) m = m - 10; end echo(m);\n"},
    {"doubles and ints mix",
     "var s = 0.5; var i = 0; var n = 3;\n"
     "for (i = 0; i < 9; i++) s = s + i % 7; s = s - i / 2; s = s * 1; end\n"
     "var k = 1; k = k + 0.25; k = k * n; echo(s, \" \", k, \" \");\n"
     "var d = 0; for (d = 0.5; d < 3; d++) n = n + d; end echo(d, \" \", n, \" \");\n"
     "var w = 2; for (i = 0; i < 3; i = i + 0.5) w = w - i; end echo(i, \" \", w);\n"},
    {"strings in an int loop",
     "var s = \"a\"; var i = 0;\n"
     "for (i = 0; i < 4; i++) s = s + i % 3; end echo(s, \" \");\n"
     "var t = 5; for (i = 0; i < 3; i++) if (i == 1) t = \"x\"; end t = t + i; end echo(t, \" \");\n"
     "var c = 0; for (i = 0; i < 5; i++) if (i == 2) i = \"3\"; end c = c + 1; if (c > 9) break; end end\n"
     "echo(c, \" \", i, \" \");\n"
     "for (i = 0; i < 5; i++) if (i == 1) i = 2.5; end c = c + i; end echo(c, \" \", i);\n"},
    {"bools, chars, longs and null as operands",
     "var s = 1; s = s + true; var l = 3000000000L; l = l + 1; l = l - 2; var h = 2; h = h * l;\n"
     "echo(s, \" \", l, \" \", h, \" \");\n"
     "var z; var i = 0; for (i = 0; i < 2; i++) z = z + i; end echo(z);\n"},
    {"a name a called function declares",
     "var i = 0; var s = 0;\n"
     "function inner() var i = 100; return outer(); end\n"
     "function outer() i = i + 1; s = s + i; return i; end\n"
     "for (i = 0; i < 3; i++) s = s + inner(); end echo(i, \" \", s);\n"},
    {"an update whose operand changes the variable",
     "var s = 10;\n"
     "function bump() s = s * 2; return 1; end\n"
     "var i = 0; for (i = 0; i < 3; i++) s = s + bump(); end echo(s);\n"},
    {"variables of outer blocks",
     "var s = 0; var i = 0;\n"
     "for (i = 0; i < 4; i++) var t = i * 2; var u = t; s = s + t; t = u + 1; s = s - t; end\n"
     "var a = 1; var b = 2; echo(s, \" \");\n"
     "if (a > 0) var c = a; var d = b + c; a = d; echo(a, \" \"); end echo(a, b);\n"},
    {"conditions of every comparison on two variables",
     "var i = 0; var n = 5; var c = 0;\n"
     "while (i < n) i++; c = c + 1; end\n"
     "while (i <= n) i++; end\n"
     "while (i != 0) i--; end\n"
     "while (i >= -3) i = i - 1; end\n"
     "do c = c + 1; i++; when (i == 0 - 3);\n"
     "for (; i > n - 10;) i--; end echo(i, \" \", c);\n"},
    {"conditions on names no frame holds",
     "function count() var c = 0; while (k < 3) c = c + 1; k = k + 1; if (c > 5) break; end end\n"
     "  for (j = 0; j < 2; j++) c = c + 10; end return c; end\n"
     "function outer() var k = 1; var j = 0.5; var n = count(); return n + k + j; end\n"
     "var k = 0; var j = 0; echo(count(), \" \", outer(), \" \", k, \" \", j);\n"},
    {"break, continue and return from inline loops",
     "function f(var n) var i = 0; for (i = 0; i < n; i++) if (i == 3) return i * 10; end end return 0 - 1; end\n"
     "var s = 0; var i = 0;\n"
     "for (i = 0; i < 10; i++) if (i % 2 == 0) continue; end if (i > 7) break; end s = s + i; end\n"
     "echo(s, \" \", i, \" \", f(9), \" \", f(2));\n"},
    {"operators with a variable on one side and an operation on the other",
     "var s = 0; var i = 0; var j = 3;\n"
     "for (i = 0; i < 6; i++) s = s + ((i ^ j) & 6) - (j >> 1); s = (i << 29) + s; end echo(s, \" \");\n"
     "for (i = 0; i < 4; i++) if (i == 2) j = 2.5; end if (i == 3) j = true; end s = j * 2 + i; echo(s, \",\"); end\n"
     "var t = true; var n = 0; for (i = 0; i < 5; i++) if ((i % 3 == 1 && t) || (i + 1) % 4 == 0) n = n + 1; end end\n"
     "echo(n, \" \", (i | 8) - i, \" \", i * 2 < j, \" \", 0.5 + i >= j);\n"},
    {"loops and ifs whose blocks run as lists",
     "var s = 0; var i = 0; var j = 0;\n"
     "while (true) i++; if (i > 5) break; end if (i % 2 == 0) continue; end s = s + i; s = s * 2; end\n"
     "for (j = 0; j < 3; j++) if (j == 1) s = s - 1; s = s + 100; else s = s + 1; s = s * 3; end end\n"
     "do i--; if (i == 3) continue; end s = s + i; when (i > 0);\n"
     "if (false) s = 0; end echo(s, \" \", i, \" \", j);\n"},
    {"division by zero in an update", "var s = 5; var i = 0; for (i = 0; i < 3; i++) s = s % (2 - i); end echo(s);\n"},
    {"a library's bare name that a caller's or the page's variable takes over",
     "class Fake public function Mid(var t, var a, var b) return \"fake:\" + t + a + b; end end\n"
     "function pick(var t) return string.Mid(t, 1, 1); end\n"
     "function shadowed() var string = new(\"Fake\"); return pick(\"xyz\"); end\n"
     "var out = pick(\"abc\") + shadowed() + pick(\"def\") + \";\"; var i = 0;\n"
     "for (i = 0; i < 3; i++) out = out + string.Length(\"ab\" + i) + tool.HtmlEncode(\"<\"); end\n"
     "var string = new(\"Fake\"); out = out + pick(\"ghi\") + string.Mid(\"j\", 2, 3); echo(out);\n"},
    {"string methods lent variables' strings, and other arguments",
     "class Fake public var n = 1; end\n"
     "var s = \"hello\"; var i = 0; var r = \"\"; var n = null; var o = new(\"Fake\");\n"
     "for (i = 0; i < 6; i++) r = r + string.Mid(s, i, 2) + string.Length(s) + \"|\"; s = s + i; end\n"
     "r = r + string.Length(n) + string.Length(1.5) + string.Find(s, \"lo\") + string.Replace(s, \"l\", n);\n"
     "try r = r + string.Length(o); catch (var e) r = r + \" failed: \" + e; end\n"
     "try r = r + string.Mid(s); catch (var e) r = r + \" failed: \" + e; end echo(r);\n"},
    {"elements stored in variables and texts selected from variables",
     "var names = array.Create(); names.Add(\"red\", \"green\", 3, null, \"blue\", \"re\");\n"
     "var w = \"\"; var i = 0; var r = \"\"; var k = 5;\n"
     "for (i = 0; i < 8; i++) w = names[i % 6]; select (w) case (\"red\") r = r + \"R\";\n"
     "case (\"green\") w = 5; r = r + \"G\" + w; case (\"re\") r = r + \"e\"; case (\"\") r = r + \"0\";\n"
     "else r = r + \"?\" + w; end w = names[k]; k = (k + 1) % 6; end\n"
     "try w = names[9]; catch (var e) r = r + \" failed: \" + e; end\n"
     "names = names[0]; echo(r, \" \", names, \" \", w);\n"},
    {"chains of || and && as conditions",
     "var ch = \"\"; var i = 0; var v = 0; var log = \"\";\n"
     "function note(var x) log = log + x; return x > 1; end\n"
     "for (i = 0; i < 8; i++) ch = string.Mid(\"abeiouxz\", i, 1);\n"
     "if (ch == \"a\" || ch == \"e\" || ch == \"i\" || ch == \"o\" || ch == \"u\") v++; end\n"
     "if (ch <> \"x\" && ch >= \"b\" && ch < \"y\" && note(i)) v = v + 10; end\n"
     "if (note(i) || i == 3 || note(0 - i)) v = v + 100; end end\n"
     "echo(v, \" \", log, \" \", ch == \"z\" || ch == 1 || false, \" \", i > 1 && ch && 0);\n"},
    {"quotient of the smallest int by -1",
     "var s = 0 - 214748364 * 10 - 8; s = s / -1; echo(s, \" \"); var r = s; r = r % -1; echo(r);\n"},
    {"trees of int operators whose leaves change kind",
     "var s = 0; var i = 0; var j = 1; var k = 3; var t = 0;\n"
     "for (i = 0; i < 9; i++) if (i == 3) k = 2.5; end if (i == 5) k = true; end if (i == 7) k = 6; end\n"
     "  s = s + ((i ^ j) & 15) - (k * 2 + j) % 7; t = !(i % 2) + ~(j << 2) - (i > 4 ? i % 3 : k);\n"
     "  j = (i * 5 + j) % 11; echo(s, \",\", t, \";\"); end\n"
     "var d = 2; var n = 91; while (d * d <= n) if (n % d == 0) break; end d++; end echo(d, \" \");\n"
     "s = 0.5; for (i = 0; i < 3; i++) s = s + (i * 3 - 1) % 4 * (i + 1); end echo(s);\n"},
    {"trees of int operators that wrap, shift far and divide by -1",
     "var m = 0 - 214748364 * 10 - 8; var one = 1; var i = 0; var s = 0;\n"
     "for (i = 0; i < 3; i++) s = (m / (0 - one)) + (m % (i - 3)) * 3 + (one << (30 + i)) - (m >> (31 + i)); "
     "echo(s, \" \"); end\n"
     "s = (m - one) * (m + one) + (i | 1) * 65536 * 65536; echo(s);\n"},
    {"a tree of int operators divides by zero in a condition",
     "var i = 0; var c = 0; for (i = 0; i < 5; i++) if ((i * 2 + 1) % (3 - i) == 0) c = c + 1; end end echo(c);\n"},
    {"break and continue as the whole branch, through try blocks and inner loops",
     "var s = 0; var i = 0; var j = 0;\n"
     "for (i = 0; i < 7; i++)\n"
     "  try if (i == 1) continue; end if (i == 5) break; end s = s + i; catch (var e) s = s - 1000; end\n"
     "  j = 0; while (true) j++; if (j > 3) break; else if (j == 2) continue; end end s = s + j * 10; end\n"
     "  do j--; if (j % 2 == 0) continue; end s = s + j; when (j > 0);\n"
     "end echo(s, \" \", i, \" \", j);\n"},
    {"trees of int operators on a caller's names and on names no frame holds",
     "function f() return ((a ^ b) & 7) - (a >> 1) + (b * a) % 5; end\n"
     "function g() var a = 2.5; return f(); end\n"
     "var a = 9; var b = 4; echo(f(), \" \", g(), \" \");\n"
     "function h() if ((q + 1) * 2 > 3) return 1; end return 2; end\n"
     "function k() var q = 0.25; return h(); end var q = 1; echo(h(), k());\n"},
    {"returned operator trees on parameters whose kind changes between calls",
     "function mix(var a, var b, var c = 3, var d = 4) return a + b * c + d - a % 3; end\n"
     "function half(var x, var y) return x * 0.5 + y; end\n"
     "function cut(var x) return 10 / x + x; end\n"
     "echo(mix(1, 2), \" \", mix(2.5, 1, 2), \" \", mix(4, 2.5, 2), \" \", mix(7, true, 1, 2.5), \" \");\n"
     "echo(half(3, 1), \" \", half(1, \"t\"), \" \", half(4, 2), \" \", cut(2), \" \");\n"
     "try echo(cut(0)); catch (var e) echo(\"failed: \", e); end\n"},
    {"a call's value under an operator with an int constant",
     "function v(var k) if (k == 1) return 2.5; end if (k == 2) return \"x\"; end if (k == 3) return null; end\n"
     "  if (k == 4) throw \"bad\"; end return k * 7; end\n"
     "var s = \"\"; var i = 0;\n"
     "for (i = 0; i < 6; i++) try s = s + (v(i) % 5) + \",\" + (v(i) + 1) + \";\"; catch (var e) s = s + \"[\" + e + \"]\"; end end\n"
     "var n = 0; for (i = 5; i < 9; i++) n = n + v(i) % 13 - v(i) * 2; end\n"
     "try n = v(4) - 1; catch (var e) s = s + e; end echo(s, \" \", n);\n"},
    {"else-if chains, in tail form and as statements, whose conditions change kind",
     "function grade(var n) if (n >= 90) return 4; else if (n >= 80) return 3; else\n"
     "  if (n >= 65) return 2; else if (n >= 50) return 1; end end end end return 0; end\n"
     "function mixed(var n) if (n > 5) return 1; else if (n == 3) return 2; else if (n > 1) return 3; end end end\n"
     "  if (n < 0) echo(\"neg\"); end if (n < -5) return 4; end return 5; end\n"
     "var s = \"\"; var i = 0; var k = 0;\n"
     "for (i = 0; i < 12; i++) s = s + grade(i * 13 % 101) + mixed(i - 7);\n"
     "  if (i < 2) k = k + 1; else if (i < 4) k = k + 10; else if (i == 6) i = 6.5; else if (i > 9) k = k * 2; end end end end\n"
     "end echo(s, \" \", k, \" \", grade(\"95\"), grade(85.5), mixed(2.5), mixed(\"9\"));\n"},
    {"int comparisons tested by ifs and whiles whose operands change kind",
     "function small(var n) var d = 2; while (d * d <= n) if (n % d == 0) return d; end d++; end return n; end\n"
     "var s = 0; var i = 0; for (i = 2; i < 40; i++) s = s + small(i); end\n"
     "var k = 0; var n = 30; var d = 1;\n"
     "while (d * d <= n) if (n % d == 0) k = k + d; if (d == 3) d = 3.5; end else k = k - 1; end d++; end\n"
     "echo(s, \" \", k, \" \", d, \" \", small(2.5), \" \", small(49.0), \" \", small(0 - 7));\n"},
    {"comparisons of operator trees under break and continue in nested loops, operands changing kind",
     "var found = 0; var i = 0; var j = 0; var k = 4; var log = \"\";\n"
     "for (i = 0; i < 12; i++) if (i == 6) k = 2.5; end if (i == 8) k = true; end if (i == 10) k = 3; end\n"
     "  j = 0; while (true) j++; if (j > 5) break; end\n"
     "    if ((i + j) % k == 0) continue; end if ((i * j - k) >= (j << 2)) break; end\n"
     "    if (i - j * 2 != k) found = found + j; else log = log + i; end end\n"
     "  for (j = 0; j < 4; j++) if (((i ^ j) & 1) == 1) continue; end if ((i + j) * 2 > 17) break; end\n"
     "    found = found + i * j; end if (found - i > 400) break; end end\n"
     "echo(found, \" \", log, \" \", i, \" \", j);\n"},
    {"comparisons of operator trees that wrap or shift far",
     "var m = 2147483 * 1000; var one = 1; var c = \"\"; var i = 0;\n"
     "for (i = 0; i < 6; i++) if ((m + i * 300) * 2 < 0) c = c + \"w\"; else c = c + \"n\"; end\n"
     "  if ((one << (29 + i)) >= ((m >> i) ^ 5)) continue; end if ((m - i) * (m + i) != one - i * i) c = c + i; end\n"
     "  if ((i * 7 + 1) % (7 - i) > 1) c = c + \"+\"; end end echo(c);\n"},
    {"operator trees stored, compared and tested whose leaves turn double or text midway",
     "var a = 6; var b = 3; var r = \"\"; var i = 0; var x = 0;\n"
     "for (i = 0; i < 6; i++) if (i == 2) a = 6.5; end if (i == 3) b = \"3\"; end if (i == 4) a = 7; b = 2; end\n"
     "  x = (a - b) * (a + b) - (a % 4); r = r + x + \",\"; if ((a * b) % 5 < (a - b) % 3) r = r + \"<\"; end\n"
     "  while ((a + i) * b > 40) b = b - 1; end end echo(r, \" \", b);\n"},
    {"variables stored into variables: texts, objects, numbers, themselves and names no frame holds",
     "class Box public var n = 1; end\n"
     "var a = \"apple\"; var b = \"banana\"; var c = 2.5; var w = null; var r = \"\"; var i = 0;\n"
     "var o = new(\"Box\"); var p = null;\n"
     "function far() q = a; return q; end\n"
     "for (i = 0; i < 7; i++) if (i % 3 == 0) w = a; else if (i % 3 == 1) w = b; else w = c; end end\n"
     "  w = w; p = o; o = p; p.n = p.n + i; if (i == 2) a = w; end if (i == 4) b = i; end r = r + w + \",\"; end\n"
     "var q = 0; echo(r, \" \", a, \" \", b, \" \", o.n, \" \", far(), \" \", q);\n"},
    {"divisions and remainders whose errors the statement takes, in every statement form",
     "function tail(var a, var b) return a / b; end\n"
     "function held(var a, var b) var r = 0; r = a % b; return r; end\n"
     "function over(var a, var b) return 1 + tail(a, b) * 2 - a % b; end\n"
     "function guarded(var a, var b) try return b / a + a / b; catch (var e) return \"g\" + e; end end\n"
     "var ds = array.Create(); ds.Add(2, 0, 0.0, \"0\", \"x\", null, 3L, 0L, 1.5, true, false);\n"
     "var s = \"\"; var q = 0;\n"
     "each (d, ds) s = s + guarded(6, d) + \",\";\n"
     "  try s = s + tail(6, d) + held(7, d); catch (var e) s = s + \"[\" + e + \"]\"; end\n"
     "  try q = over(9, d); s = s + q; catch (var e) s = s + \"(\" + e + \")\"; end\n"
     "  try q = 100 / d; q = q % d; catch (var e) q = e; end s = s + q + \";\"; end\n"
     "echo(s);\n"},
    {"selects over int cases far apart, with subjects of every kind",
     "function pick(var v) select (v) case (1000) return \"k\"; case (0 - 7) return \"m\"; case (1000) return \"dup\";\n"
     "  case (65536 * 256) return \"big\"; case (4096 + 1000) return \"low bits\"; else return \"else \" + v; end end\n"
     "var vs = array.Create(); vs.Add(1000, 0 - 7, 16777216, 5096, 0, 1000.0, \"1000\", 1000L, null, 8);\n"
     "var s = \"\"; each (v, vs) s = s + pick(v) + \";\"; end\n"
     "var i = 0; var n = 0; for (i = 0; i < 20; i++) select (i * 300) case (900) n = n + 1; case (3000) continue;\n"
     "  case (5700) break; end n = n + 10; end echo(s, \" \", n, \" \", i);\n"},
    {"first arguments read inline, of every kind, into one, two and three parameters",
     "class Box public var v = 1; end\n"
     "function one(var a) return a; end\n"
     "function two(var a, var b) return a + \"/\" + b; end\n"
     "function three(var a, var b, var c) return two(a, b) + \"/\" + c; end\n"
     "function down(var n) if (n < 1) return 0; end return down(n - 1) + 1; end\n"
     "function first(var a, var b) return a; end\n"
     "var s = \"\"; var i = 0; var x = 0;\n"
     "var o = new(\"Box\"); s = s + one(o).v + first(o, o).v + first(o, 2).v;\n"
     "for (i = 0; i < 7; i++)\n"
     "  if (i == 1) x = 2.5; end if (i == 2) x = \"t\"; end if (i == 3) x = null; end\n"
     "  if (i == 4) x = \"12\"; end if (i == 5) x = true; end if (i == 6) x = 3000000000L; end\n"
     "  try s = s + one(x) + one(x + 1) + one(x - 1) + one(x * 2) + one(7) + one(\"k\") + \";\";\n"
     "  catch (var e) s = s + \"<\" + e + \">\"; end\n"
     "  try s = s + two(x, i) + two(x - 1, x) + three(x * 3, i, x) + three(4, x, i) + \";\";\n"
     "  catch (var e) s = s + \"(\" + e + \")\"; end\n"
     "  try s = s + one(i % x); catch (var e) s = s + \"[\" + e + \"]\"; end\n"
     "  try s = s + two(i % x, one(i)); catch (var e) s = s + \"{\" + e + \"}\"; end\n"
     "end var big = 2147483 * 1000 + 647; echo(s, \" \", down(40), \" \", one(big + 1), two(big * 2, big));\n"},
    {"second arguments and methods' first arguments read inline, defaults filled, counts that do not match",
     "class Acc public var t = 0;\n"
     "  public function Add(var k) t = t + k; return t; end\n"
     "  public function Pair(var a, var b) return a + \"/\" + b; end\n"
     "  public function Opt(var a, var b = 4, var c = 2.5) return a + \"|\" + b + \"|\" + c; end\n"
     "  public function Self(var k) this.Add(k); return this.Add(k * 2); end\n"
     "  public function Deep(var n) if (n < 1) return 0; end return this.Deep(n - 1) + 1; end end\n"
     "function two(var a, var b) return a + \"/\" + b; end\n"
     "function three(var a, var b, var c) return a + \"/\" + b + \"/\" + c; end\n"
     "function opt(var a, var b = 7, var c = true, var d = null) return a + \"|\" + b + \"|\" + c + \"|\" + typeof(d); end\n"
     "function steps(var n, var d = 1) if (n < 1) return 0; end return steps(n - d) + 1; end\n"
     "function pairs(var n, var m) if (n < 1) return m; end return pairs(n - 1, m) + 1; end\n"
     "var o = new(\"Acc\"); var s = \"\"; var i = 0; var x = 0;\n"
     "for (i = 0; i < 7; i++)\n"
     "  if (i == 1) x = 2.5; end if (i == 2) x = \"t\"; end if (i == 3) x = null; end\n"
     "  if (i == 4) x = 0; end if (i == 5) x = true; end if (i == 6) x = 3000000000L; end\n"
     "  try s = s + two(i, x) + two(i, x + 1) + two(x, x - 1) + three(i, 9, x) + three(x, i - 1, i) + \";\";\n"
     "  catch (var e) s = s + \"<\" + e + \">\"; end\n"
     "  try s = s + o.Add(x) + o.Add(i) + o.Add(i - 1) + o.Pair(x, i) + o.Self(i) + \";\"; o.Add(x); o.Add(3);\n"
     "  catch (var e) s = s + \"(\" + e + \")\"; end\n"
     "  try s = s + opt(x) + opt(i, x) + opt(x - 1, i, x) + o.Opt(i) + o.Opt(x, i) + \";\";\n"
     "  catch (var e) s = s + \"[\" + e + \"]\"; end\n"
     "  try s = s + two(i, i % x) + o.Add(i % x) + opt(i % x) + o.Opt(i / x); o.Add(i % x);\n"
     "  catch (var e) s = s + \"{\" + e + \"}\"; end\n"
     "end\n"
     "s = s + three(1, 2, 3, 4); try s = s + three(1, 2); catch (var e) s = s + \"!\" + e; end\n"
     "try s = s + opt(); catch (var e) s = s + \"!\" + e; end\n"
     "try s = s + o.Pair(1); catch (var e) s = s + \"!\" + e; end try o.Add(); catch (var e) s = s + \"!\" + e; end\n"
     "echo(s, \" \", o.t, \" \", o.Deep(999), \" \", steps(999), \" \", pairs(999, 5));\n"
     "try o.Deep(1000); catch (var e) echo(\" \", e.Desc); end\n"
     "try steps(1000); catch (var e) echo(\" \", e.Desc); end\n"
     "try pairs(1000, 5); catch (var e) echo(\" \", e.Desc); end\n"
     "var zero = 0; try echo(\" \", o.Pair(1, two(2, 1 % zero))); catch (var e) echo(\" \", e); end\n"},
    {"library calls as conditions, the site meeting other classes and keys",
     "class Bag public function Exists(var k) if (k == 1) return \"yes\"; end return \"\"; end end\n"
     "var long = \"a key longer than twenty-four bytes, kept apart\";\n"
     "var m = map.Create(); m[\"a\"] = 1; m[\"\"] = 2; m[\"\xd6\xd0\xce\xc4\"] = 3; m[long] = 4; m[1] = 5;\n"
     "var keys = array.Create(); keys.Add(\"a\", \"b\", \"\", null, 1, 2, \"\xd6\xd0\xce\xc4\", long, 1.5);\n"
     "var targets = array.Create();\n"
     "targets.Add(m, new(\"Bag\"), array.Create(), map.Create(), null, \"text\", map, m);\n"
     "var t = null; var k = null; var s = \"\";\n"
     "each (t, targets)\n"
     "  each (k, keys)\n"
     "    try if (t.Exists(k)) s = s + \"+\"; else s = s + \"-\"; end\n"
     "    catch (var e) s = s + \"[\" + e + \"]\"; end\n"
     "  end\n"
     "  try while (t.Exists()) s = s + \"?\"; break; end catch (var e) s = s + \"<\" + e + \">\"; end\n"
     "  try if (t.Create()) s = s + \"c\"; end catch (var e) s = s + \"{\" + e + \"}\"; end\n"
     "  try if (t.Add(1)) s = s + \"a\"; end catch (var e) s = s + \"(\" + e + \")\"; end\n"
     "  s = s + \" \";\n"
     "end\n"
     "if (string.Find(\"abc\", \"c\")) s = s + \"f\"; end if (string.Length(\"\")) s = s + \"l\"; end\n"
     "echo(s, m.Count);\n"},
    {"declarations while the variable stack grows, in nested blocks and loops re-entered, and each way out of a call",
     "function deep(var n, var t)\n"
     "  var a = n; var b = a * 2;\n"
     "  if (n < 1) return t; end\n"
     "  var i = 0; for (i = 0; i < 2; i++) var c = b + i; if (i == 1) var d = c + 1; t = t + d; end end\n"
     "  if (n % 3 == 0) var e = \"s\" + n; return deep(n - 1, t) + e; end\n"
     "  return deep(n - 1, t + a);\n"
     "end\n"
     "function early(var n) var k = 0; while (true) var m = k * n; if (m > 20) return m; end k++; end end\n"
     "function thrown(var n) var s = \"x\" + n; var z = 0; return s + n / z; end\n"
     "function named(var n) var s = \"y\" + n; if (n > 1) return s; end return n; end\n"
     "var r = \"\"; var j = 0;\n"
     "for (j = 0; j < 3; j++) r = r + deep(40 + j, j) + \",\" + early(j + 1) + named(j) + \";\";\n"
     "  try r = r + thrown(j); catch (var e) r = r + \"<\" + e + \">\"; end end\n"
     "echo(r, \" \", deep(300, 0));\n"},
    {"a list's own Add and Count through variables, aliases, and other objects at the same sites",
     "class Bag public var Count = 5;\n"
     "  public function Add(var k) this.Count = this.Count + k; return this; end end\n"
     "function fill(var a, var n) var i = 0; for (i = 0; i < n; i++) a.Add(i * 3 % 7); end return a; end\n"
     "function grow(var a) a.Add(a.Count); return a.Add(\"t\").Count; end\n"
     "function byName() a.Add(0 - 1); return a.Count; end\n"
     "var a = array.Create(); var b = a; var s = \"\"; var i = 0; var x = 0; var t = \"text\";\n"
     "var g = new(\"Bag\"); fill(a, 5); s = s + b.Count + \";\" + grow(b) + \";\";\n"
     "var c = a.Add(t); s = s + (c == a) + c.Count + \";\"; g.Add(2); s = s + g.Count + g.Add(1).Count;\n"
     "a.Add(g); a.Add(a); a.Add(null); a.Add(2.5); a.Add(x);\n"
     "s = s + a.Count + a[7] + a[8].Count + a[9].Count + byName() + \";\";\n"
     "for (i = 0; i < 6; i++)\n"
     "  if (i == 1) x = map.Create(); end if (i == 2) x = g; end if (i == 3) x = null; end\n"
     "  if (i == 4) x = array; end if (i == 5) x = \"s\"; end\n"
     "  try x.Add(i); s = s + x.Count + \",\"; catch (var e) s = s + \"<\" + e + \">\"; end\n"
     "  try s = s + x.Add(i % x).Count; catch (var e) s = s + \"(\" + e + \")\"; end\n"
     "  try a.Add(i % x); s = s + a.Count; catch (var e) s = s + \"[\" + e + \"]\"; end\n"
     "end\n"
     "a.Remove(3); s = s + a.Count + a[3]; a.Clear(); s = s + a.Count + b.Count + c.Count;\n"
     "echo(s);\n"},
};

TEST(InlineCases, AgreeWithThePlainTree) {
  for (const Case& entry : kCases) {
    // Each body is wrapped in "@{\n" and "}\n" to make a whole page.
    const std::string page = std::string("@{\n") + entry.body + "}\n";
    const forms::Verdict verdict = forms::CheckForms(page);
    // Unlike the generated pages, every case here must compile, and the compiler's message is
    // printed when one does not.
    EXPECT_TRUE(verdict.compiled) << entry.name << ": " << verdict.compileError;
    // A mismatch prints the page whole, beside the case's name.
    EXPECT_EQ(verdict.mismatch, "") << entry.name << ", page:\n" << page;
  }
}

// The operands of a chain of op: term(k) for k from 0 up to count.
template <class Term>
std::string Chain(const char* op, int count, Term term) {
  // Chain("+", 3, f) gives "(f(0) + f(1) + f(2))": count operands, with k running from 0 to count
  // - 1. The outer parentheses let a chain stand directly as an if condition or as one operand of
  // another chain.
  std::string chain = "(" + term(0);
  // Each later operand is joined by a space, the operator and a space; terms keep their own
  // parentheses, as in (i << 2).
  for (int k = 1; k < count; ++k) chain += std::string(" ") + op + " " + term(k);
  return chain + ")";
}

// Long chains of "||", "&&", text "+" and int operators, each a run of one operator with
// runs of others among its operands, decide at different operands in turn: as conditions and
// as values, the operands after the deciding one never run, and joined texts keep their order.
TEST(InlineCases, LongChainsAgreeWithThePlainTree) {
  // The page's loop runs i from 0 to 4, and the numbers in the terms are chosen so that each chain
  // decides at a different operand on each pass.
  const auto number = [](int k) { return std::to_string(k); };
  // There are 300 operands. Every 25th, k = 0, 25, ..., 275, calls note(k) and compares it with i
  // * 100. The rest compare i with 7k, which never equals 0 to 4. So for i = 0 operand 0 decides,
  // for i = 1 note(100) decides, and for i = 2 note(200). For i = 3 and 4 no operand holds, and
  // all 12 notes run.
  const std::string anyOf = Chain("||", 300, [&](int k) {
    // Only the note terms log, so one evaluation adds just the notes reached before the chain
    // decided: "0," alone for i = 0, and "0,25,50,75,100," for i = 1.
    return k % 25 == 0 ? "note(" + number(k) + ") == i * 100" : "i == " + number(k * 7);
  });
  // There are 300 operands. Every 30th, k = 0, 30, ..., 270, tests note(k) unequal to i * 90. The
  // rest test i <> 11k, which always holds. So i = 0 is decided false at operand 0, i = 1 at
  // note(90), i = 2 at note(180) and i = 3 at note(270). For i = 4, 360 lies past the last note,
  // so all ten notes run and the chain holds.
  const std::string allOf = Chain("&&", 300, [&](int k) {
    // For i = 1, one evaluation logs "0,30,60,90,"; for i = 0 only "0,", since the first operand
    // already fails.
    return k % 30 == 0 ? "note(" + number(k) + ") <> i * 90" : "i <> " + number(k * 11);
  });
  // A run of "&&" as the first operand of a run of "||", and "&&" among its operands.
  const std::string mixed =
      Chain("||", 120, [&](int k) {
        // Inside the first operand, i <> j + 9 compares i (0 to 4) with 9 to 48 and always holds.
        // So only note(i), at j = 20, can decide this && run, and it logs i whenever the run gets
        // that far.
        if (k == 0) return Chain("&&", 40, [&](int j) { return j == 20 ? "note(i)" : "i <> " + number(j + 9); });
        // The later terms i == k + 50 compare i with 51 to 169 and never hold. Only the note(k) &&
        // i == 2 terms, k = 10, 20, ..., 110, can hold, and only when i is 2. Each of those still
        // logs k when reached, so the log shows where the || run stopped.
        return k % 10 == 0 ? "note(" + number(k) + ") && i == 2" : "i == " + number(k + 50);
      });
  // There are 40 operands joined with +: "t" first, then in turn i, a "," text and note(k) for k =
  // 3, 6, ..., 39, which is 13 calls. A form that joined the texts or ran the notes out of order
  // would differ from the plain tree in s or in the log.
  const std::string text = Chain("+", 40, [&](int k) {
    return k == 0 ? std::string("\"t\"") : k % 3 == 0 ? "note(" + number(k) + ")" : k % 3 == 1 ? "i" : "\",\"";
  });
  // There are 30 operands: even k give i + k and odd k the text "-". The chain opens "(i + 0 + "-"
  // + i + 2", with numbers before the first text, and both forms must agree on how the numbers
  // before and after that text combine.
  const std::string bare = Chain("+", 30, [&](int k) { return k % 2 ? "\"-\"" : "i + " + number(k); });
  // There are 400 operands joined by -, with k % 4 picking i * k, the constant k, i % 7 or (i <<
  // 2). The result is one long run of an int operator whose operands are other int operators, with
  // no calls, so nothing is logged.
  const std::string arithmetic = Chain("-", 400, [&](int k) {
    return k % 4 == 0 ? "i * " + number(k) : k % 4 == 1 ? number(k) : k % 4 == 2 ? "i % 7" : "(i << 2)";
  });
  // On each of five passes, the chains serve as if conditions, with their own parentheses as the
  // if's, and as values joined into s, and anyOf is also compared with true. The pass then echoes
  // s and the log and clears both, so each output line holds one pass.
  const std::string page =
      "@{\nvar log = \"\"; var i = 0; var s = \"\";\n"
      "function note(var x) log = log + x + \",\"; return x; end\n"
      "for (i = 0; i < 5; i++)\n"
      "  if " + anyOf + " s = s + \"any\"; end\n"
      "  if " + allOf + " s = s + \"all\"; end\n"
      "  if " + mixed + " s = s + \"mixed\"; end\n"
      "  s = s + " + anyOf + " + " + allOf + " + " + mixed + " + \";\";\n"
      "  s = s + (" + anyOf + " == true) + " + text + " + \";\" + " + bare + " + \";\" + " + arithmetic + ";\n"
      "  echo(s, \"|\", log, \"\\n\"); s = \"\"; log = \"\";\n"
      "end\n}\n";
  // One page holds every chain; it must compile, and a mismatch prints the whole page.
  const forms::Verdict verdict = forms::CheckForms(page);
  EXPECT_TRUE(verdict.compiled) << verdict.compileError;
  EXPECT_EQ(verdict.mismatch, "") << page;
}

}  // namespace
