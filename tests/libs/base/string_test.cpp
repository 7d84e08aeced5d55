/*
 * Tests the script-visible String class by calling its methods by name with tables of argument
 * values and expected results. Each case names a method, its arguments and the text, number or
 * list of pieces it should give back. Beyond plain results, the tests check four things: changing
 * case works byte by byte and leaves two-byte characters whole; arguments are never changed, and
 * an unchanged one is handed back itself; an object argument's text form is asked for once per
 * call; and the exact error messages for wrong argument counts and unknown names.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "common/counted.h"
#include "libs/base/array_object.h"
#include "libs/base/string_object.h"
#include "tests/libs/base/base_test_support.h"
#include "tests/libs/base/scripted_object.h"

using namespace base_test;

namespace {

// Each test gets a fresh String object, and Call goes through the same by-name dispatch a script
// uses, so method names in the tables must match it exactly, case included.
class StringClass : public ::testing::Test {
 protected:
  // The table's args are copied into the by-value parameter, because the case tables are const.
  VmDataImpl Call(const char* method, std::vector<VmDataImpl> args) {
    return CallMethod(string_.get(), method, std::move(args));
  }

  sobject<IStringImpl> string_{new IStringImpl};
};

// name only labels a failing check; expected is compared with the result's text form.
struct TextCase {
  const char* name;
  const char* method;
  std::vector<VmDataImpl> args;
  std::string expected;
};

TEST_F(StringClass, TextResults) {
  // Worked edges: Replace of "aa" by "a" in "aaaa" gives "aa", because inserted text is not
  // searched again. Mid with start 8 and count 4 on ten characters moves the start back to 6 and
  // gives "6789". Start 20 with count 2 becomes 8 and gives "89". A negative start becomes 0.
  // TrimLeft and TrimRight strip tabs and \b only once a plain space stands at that end.
  const TextCase cases[] = {
      {"replace all, no rescan", "Replace", {Str("aaaa"), Str("aa"), Str("a")}, "aa"},
      {"replace default deletes", "Replace", {Str("a-b-c"), Str("-")}, "abc"},
      {"replace with empty from", "Replace", {Str("abc"), Str(""), Str("x")}, "abc"},
      {"replace in a number's text", "Replace", {VmInt(1212), Str("1"), Str("x")}, "x2x2"},
      {"left", "Left", {Str("abcdef"), VmInt(2)}, "ab"},
      {"left past the end", "Left", {Str("abc"), VmInt(10)}, "abc"},
      {"left of zero", "Left", {Str("abc"), VmInt(0)}, ""},
      {"left of negative", "Left", {Str("abc"), VmInt(-1)}, ""},
      {"right", "Right", {Str("abcdef"), Str("2")}, "ef"},
      {"right past the end", "Right", {Str("abc"), VmInt(10)}, "abc"},
      {"right of zero", "Right", {Str("abc"), VmInt(0)}, ""},
      {"mid inside", "Mid", {Str("0123456789"), VmInt(2), VmInt(3)}, "234"},
      {"mid moved back to end at the end", "Mid", {Str("0123456789"), VmInt(8), VmInt(4)}, "6789"},
      {"mid start past the end", "Mid", {Str("0123456789"), VmInt(20), VmInt(2)}, "89"},
      {"mid count past the length", "Mid", {Str("abc"), VmInt(1), VmInt(10)}, "abc"},
      {"mid negative start", "Mid", {Str("abc"), VmInt(-5), VmInt(2)}, "ab"},
      {"mid zero count", "Mid", {Str("abc"), VmInt(1), VmInt(0)}, ""},
      {"mid of empty", "Mid", {Str(""), VmInt(0), VmInt(2)}, ""},
      {"lower only ASCII", "ToLower", {Str("AbC中文Z")}, "abc中文z"},
      {"upper only ASCII", "ToUpper", {Str("aBc中文z")}, "ABC中文Z"},
      {"trim left from a space", "TrimLeft", {Str(" \t\bx ")}, "x "},
      {"trim left needs a leading space", "TrimLeft", {Str("\t x")}, "\t x"},
      {"trim right from a space", "TrimRight", {Str(" x\t\b ")}, " x"},
      {"trim right needs a trailing space", "TrimRight", {Str("x \t")}, "x \t"},
      {"trim both", "Trim", {Str("  x  ")}, "x"},
      {"trim keeps a leading tab", "Trim", {Str("\tx \t ")}, "\tx"},
      {"trim of blanks only", "Trim", {Str("   ")}, ""},
      {"replace grows the text", "Replace", {Str("a.b.c"), Str("."), Str("--")}, "a--b--c"},
      {"replace at both ends", "Replace", {Str("xaxbx"), Str("x"), Str("")}, "ab"},
      {"replace leaves nothing", "Replace", {Str("abab"), Str("ab")}, ""},
      {"replace by itself", "Replace", {Str("abc"), Str("b"), Str("b")}, "abc"},
      {"replace in empty", "Replace", {Str(""), Str("a"), Str("b")}, ""},
      {"replace number by number", "Replace", {VmInt(1010), VmInt(0), VmInt(7)}, "1717"},
      {"upper of upper", "ToUpper", {Str("ABC-1")}, "ABC-1"},
      {"lower of a number", "ToLower", {VmInt(-12)}, "-12"},
      {"upper of empty", "ToUpper", {Str("")}, ""},
      {"trim of a number", "Trim", {VmInt(7)}, "7"},
      {"trim of null", "Trim", {VmNull()}, ""},
  };
  // EXPECT rather than ASSERT, so every case runs and each failure names its case.
  for (const TextCase& c : cases) {
    VmDataImpl result = Call(c.method, c.args);
    EXPECT_EQ(result.type, VT_STRING) << c.name;
    EXPECT_EQ(Text(result), c.expected) << c.name;
  }
}

// A trail byte may equal an ASCII letter or "\\"; it never changes case. Each character
// stands at every place relative to the eight-byte steps, its trail byte in the next step
// once, and last in the text.
TEST_F(StringClass, CaseLeavesDoubleByteCharactersWhole) {
  // Each entry is one two-byte character, written as its bytes where no literal form is used.
  const char* const characters[] = {
      "說", "關", "乗", "癆", "語", "癮", "皕", "與", "萬", "長", "鼁", "\xFE\x41",
  };
  for (const char* character : characters) {
    // before runs from 0 to 9, so the lead byte lands at each offset 0..9. With before = 7 the
    // lead byte is the last byte of the first eight-byte step and its trail byte opens the next.
    for (size_t before = 0; before <= 9; ++before) {
      const std::string head = std::string("aBcDeFgHi").substr(0, before);
      // The empty tail puts the character last in the text, so its trail byte is the final byte.
      for (const std::string& tail : {std::string("xY-z"), std::string()}) {
        // The ASCII around the character changed by change, the character as it is.
        auto around = [&](int (*change)(int)) {
          std::string out;
          for (char c : head) out += static_cast<char>(change(c));
          out += character;
          for (char c : tail) out += static_cast<char>(change(c));
          return out;
        };
        const std::string text = head + character + tail;
        EXPECT_EQ(Text(Call("ToUpper", {Str(text.c_str())})), around(::toupper)) << text;
        EXPECT_EQ(Text(Call("ToLower", {Str(text.c_str())})), around(::tolower)) << text;
      }
    }
  }
  // A lead byte takes the byte after it, whatever it is; a lone one at the end is no letter.
  const TextCase cases[] = {
      {"two characters in a row", "ToUpper", {Str("說關a")}, "說關A"},
      {"a lead byte before a digit", "ToUpper", {Str("\x81" "1a")}, "\x81" "1A"},
      {"a lone lead byte at the end", "ToLower", {Str("A\x81")}, "a\x81"},
      {"0x80 and 0xFF are single bytes", "ToUpper", {Str("\x80" "a\xFF" "b")}, "\x80" "A\xFF" "B"},
  };
  // For "\x81" "1a", the lead byte takes '1' as its trail byte, so the 'a' after it is still
  // upper-cased. A lone 0x81 at the end stays as it is. 0x80 and 0xFF count as single bytes, so
  // the letter after each one changes.
  for (const TextCase& c : cases) EXPECT_EQ(Text(Call(c.method, c.args)), c.expected) << c.name;
}

// expected is compared with the result's int field, after the type is checked as VT_INT.
struct IntCase {
  const char* name;
  const char* method;
  std::vector<VmDataImpl> args;
  int32_t expected;
};

TEST_F(StringClass, NumberResults) {
  // Length counts bytes, and a null counts as 0. Find returns -1 when the start equals the length,
  // when the start is negative (it is not clamped to 0 as Mid's start is), for an empty pattern
  // and for empty text.
  const IntCase cases[] = {
      {"length of a number's text", "Length", {VmInt(12345)}, 5},
      {"length counts GBK bytes", "Length", {Str("中文")}, 4},
      {"length of empty", "Length", {Str("")}, 0},
      {"length of null", "Length", {VmNull()}, 0},
      {"find", "Find", {Str("abcabc"), Str("c")}, 2},
      {"find from start", "Find", {Str("abcabc"), Str("c"), VmInt(3)}, 5},
      {"find with start at the length", "Find", {Str("abc"), Str("c"), VmInt(3)}, -1},
      {"find with negative start", "Find", {Str("abc"), Str("a"), VmInt(-1)}, -1},
      {"find absent", "Find", {Str("abc"), Str("x")}, -1},
      {"find empty pattern", "Find", {Str("abc"), Str("")}, -1},
      {"find in empty", "Find", {Str(""), Str("a")}, -1},
  };
  for (const IntCase& c : cases) {
    VmDataImpl result = Call(c.method, c.args);
    EXPECT_EQ(result.type, VT_INT) << c.name;
    EXPECT_EQ(result.i, c.expected) << c.name;
  }
}

// Reads a Split result back element by element through script-level indexing and turns each
// element into its text. The cast takes the value to hold an array object.
std::vector<std::string> Pieces(const VmDataImpl& array) {
  auto* a = static_cast<IArrayImpl*>(array.o);
  std::vector<std::string> pieces;
  for (int32_t i = 0; i < a->GetCount(); ++i) pieces.push_back(Text(GetIndex(a, VmInt(i))));
  return pieces;
}

TEST_F(StringClass, SplitKeepsEmptyPieces) {
  struct Case { const char* name; std::vector<VmDataImpl> args; std::vector<std::string> pieces; };
  // Separators at the ends or side by side give empty pieces. A missing or empty separator, or
  // text without one, gives the whole text as one piece. Empty text gives one empty piece, not
  // none. The separator 0 is taken as the text "0", so "10203" splits into 1, 2 and 3.
  const Case cases[] = {
      {"trailing separator", {Str("a,b,"), Str(",")}, {"a", "b", ""}},
      {"leading and doubled", {Str(",a,,b"), Str(",")}, {"", "a", "", "b"}},
      {"no separator in text", {Str("abc"), Str(",")}, {"abc"}},
      {"no separator argument", {Str("a,b")}, {"a,b"}},
      {"empty separator", {Str("a,b"), Str("")}, {"a,b"}},
      {"empty text", {Str(""), Str(",")}, {""}},
      {"long separator", {Str("a<>b<>c"), Str("<>")}, {"a", "b", "c"}},
      {"number separator", {Str("10203"), VmInt(0)}, {"1", "2", "3"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Pieces(Call("Split", c.args)), c.pieces) << c.name;
}

// The array Split returns has the script type name "Array" and a Count, but refuses Add with
// "array must be created".
TEST_F(StringClass, SplitGivesAnArrayScriptsCannotAddTo) {
  VmDataImpl array = Call("Split", {Str("a,b"), Str(",")});
  EXPECT_STREQ(array.o->GetTypeName(), "Array");
  EXPECT_EQ(GetProperty(array.o, "Count").i, 2);
  EXPECT_EQ(ErrorOf([&] { CallMethod(array.o, "Add", {VmInt(1)}); }), "array must be created");
}

// The same string value goes to every method in turn; its text must still be " Ab " afterwards, so
// no method edits its argument in place.
TEST_F(StringClass, ArgumentsAreNeverChanged) {
  VmDataImpl s = Str(" Ab ");
  for (const char* method : {"ToLower", "ToUpper", "Trim", "TrimLeft", "TrimRight"}) {
    Call(method, {s});
  }
  Call("Replace", {s, Str("A"), Str("x")});
  EXPECT_EQ(Text(s), " Ab ");
}

// A text that comes back whole is the argument's own string; any other is a new one.
// Either way the counts stay even: the argument is neither freed nor kept.
TEST_F(StringClass, UnchangedTextIsTheArgumentItself) {
  struct Case { const char* name; const char* method; std::vector<VmDataImpl> args; bool same; };
  const Case cases[] = {
      {"trim without blanks", "Trim", {Str("abc")}, true},
      {"trim with blanks", "Trim", {Str(" abc ")}, false},
      {"upper of upper", "ToUpper", {Str("ABC")}, true},
      {"lower of mixed", "ToLower", {Str("aBc")}, false},
      {"replace without a hit", "Replace", {Str("abc"), Str("x"), Str("y")}, true},
      {"replace with a hit", "Replace", {Str("abc"), Str("b"), Str("y")}, false},
  };
  for (const Case& c : cases) {
    IScriptString* argument = c.args[0].s;
    // AddRef returns the new count, so minus one is the count before this test's extra reference.
    // That extra reference keeps the string alive if the call wrongly released it.
    const int32_t count = argument->AddRef() - 1;
    {
      // The result lives only inside this block, so any reference it holds on the argument is
      // dropped before the count is checked.
      VmDataImpl result = Call(c.method, c.args);
      EXPECT_EQ(result.s == argument, c.same) << c.name;
    }
    // Dropping the test's extra reference must bring the count back to what it was, so the call
    // neither kept nor freed a reference.
    EXPECT_EQ(argument->Release(), count) << c.name;
  }
}

// An object's text form may run code, so texts of objects are asked for as before: once each.
TEST_F(StringClass, ObjectArgumentsAskTheirTextOnce) {
  int asked = 0;
  // The object's text form is "a-b", and each request for it bumps asked through the callback.
  sobject<base_test::ScriptedObject> object(new base_test::ScriptedObject("a-b", [&] { ++asked; }));
  const VmDataImpl value(VmObject(object.get()));
  struct Case { const char* method; std::vector<VmDataImpl> args; std::string expected; };
  const Case cases[] = {
      {"Replace", {value, Str("-"), Str("+")}, "a+b"},
      {"Replace", {Str("x-y"), value, Str("+")}, "x-y"},
      {"Trim", {value}, "a-b"},
      {"ToUpper", {value}, "A-B"},
      {"Find", {value, Str("b")}, "2"},
  };
  for (const Case& c : cases) {
    // asked is reset per case; a count of 2 would mean the object's code ran twice in a single
    // call.
    asked = 0;
    EXPECT_EQ(Text(Call(c.method, c.args)), c.expected) << c.method;
    EXPECT_EQ(asked, 1) << c.method;
  }
}

TEST_F(StringClass, Failures) {
  struct Case { const char* name; const char* method; size_t argc; std::string message; };
  // Length takes exactly one argument, so both 0 and 2 fail. Every other method reports "missing
  // arg" below its minimum: Find below 2, Mid below 3. The name lookup is case-sensitive, and a
  // null name prints as "(null)".
  const Case cases[] = {
      {"length without args", "Length", 0, "wrong param count"},
      {"length with two", "Length", 2, "wrong param count"},
      {"split", "Split", 0, "missing arg"},
      {"find", "Find", 1, "missing arg"},
      {"replace", "Replace", 1, "missing arg"},
      {"left", "Left", 1, "missing arg"},
      {"right", "Right", 1, "missing arg"},
      {"mid", "Mid", 2, "missing arg"},
      {"tolower", "ToLower", 0, "missing arg"},
      {"toupper", "ToUpper", 0, "missing arg"},
      {"trimleft", "TrimLeft", 0, "missing arg"},
      {"trimright", "TrimRight", 0, "missing arg"},
      {"trim", "Trim", 0, "missing arg"},
      {"case matters", "length", 1, "String.length() not implement!"},
      {"no method name", nullptr, 1, "String.(null)() not implement!"},
  };
  for (const Case& c : cases) {
    // The test sends argc copies of "x", enough for the count to be the only fault.
    std::vector<VmDataImpl> args(c.argc, Str("x"));
    EXPECT_EQ(ErrorOf([&] { Call(c.method, args); }), c.message) << c.name;
  }
  // Length is a method, so reading it as a property fails with the not-implemented message.
  EXPECT_EQ(ErrorOf([&] { GetProperty(string_.get(), "Length"); }), "String.Length not implement!");
  // Writing a property raises no error, and the object's text form stays empty afterwards.
  string_->SetProp("Length", VmInt(1));
  EXPECT_EQ(TextForm(string_.get()), "");
}

}  // namespace
