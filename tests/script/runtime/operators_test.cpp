#include "script/runtime/operators.h"

#include <gtest/gtest.h>

#include "tests/support/ref_count.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/counted.h"
#include "common/script_object_impl.h"
#include "script/runtime/compile_exception.h"

namespace {

// Shorthand so the tables read as literals; Str("") is an empty text, which rows treat apart from
// VmString(nullptr) and VmNull().
VmDataImpl Str(const char* text) { return TextValue(text); }

// An object whose text form is fixed and that adds to itself only with "*".
class Numberish : public IScriptObjectImpl {
 public:
  // Only the pointer is stored, so the text must outlive the object; every test passes a literal.
  explicit Numberish(const char* text) : text_(text) {}
  // This text form is what int + object reads as a number and string + object appends, giving 6
  // and "n=5" in the tables.
  IScriptString* ToString() override { return sstring(text_).Detach(); }
  // Accepts multiplication only, so + on it raises the refusal error and == against a text falls
  // back to identity.
  int32_t CanOperate(int32_t op) override { return op == OP_MUL; }
  // Ignores the operator code and the other operand: any accepted call yields the text with "*"
  // after it, so "5" * 2 gives "5*".
  _vm_data* Operate(_vm_data* out, int32_t, _vm_data other) override {
    *out = VmString(sstring::ConcatText(text_, "*").Detach());
    (void)other;
    return out;
  }

 private:
  const char* text_;
};

// An object that answers "==" and "<>" itself, with 7.
class Comparing : public IScriptObjectImpl {
 public:
  // Accepts only == and <>, so both answer 7 rather than a truth value, and only when
  // EvaluateOperator chooses to ask the object.
  int32_t CanOperate(int32_t op) override { return op == OP_EQ || op == OP_NE; }
  _vm_data* Operate(_vm_data* out, int32_t, _vm_data) override {
    *out = VmInt(7);
    return out;
  }
};

// One table row. Rows that leave fails false are checked against type and text, and rows with
// fails set are checked against the thrown message in text.
struct Case {
  const char* name;
  VmDataImpl left;
  VmDataImpl right;
  int32_t code;
  int32_t type;      // expected result type
  const char* text;  // expected text form, or the error message
  bool fails = false;
};

// Gives SCOPED_TRACE the row name, so a failing expectation names its row.
std::string Describe(const Case& c) { return std::string(c.name); }

void Check(const Case& c) {
  SCOPED_TRACE(Describe(c));
  if (c.fails) {
    try {
      EvaluateOperator(c.left, c.right, c.code);
      ADD_FAILURE() << "no error raised";
    } catch (CCompileException* e) {
      // hold keeps the thrown object under an sobject for the rest of the handler.
      sobject<IScriptObject> hold(e);
      EXPECT_STREQ(e->GetMessage().c_str(), c.text);
      // Errors raised by EvaluateOperator alone carry no source position, so line and column are
      // both expected to be 0.
      EXPECT_EQ(e->GetLine(), 0);
      EXPECT_EQ(e->GetColumn(), 0);
    }
    return;
  }
  // Success path, reached only when fails is false.
  VmDataImpl result = EvaluateOperator(c.left, c.right, c.code);
  EXPECT_EQ(result.type, c.type);
  EXPECT_STREQ(ValueText(result).c_str(), c.text);
}

// Builds a failing row; VT_NONE fills the type because no result is ever compared.
Case Err(const char* name, VmDataImpl l, VmDataImpl r, int32_t code, const char* message) {
  return Case{name, std::move(l), std::move(r), code, VT_NONE, message, true};
}

// Integer division truncates toward zero and the remainder takes the dividend's sign, so -7/2 is
// -3 and -7%2 is -1. INT_MIN/-1 and LLONG_MIN/-1 wrap back to the minimum rather than trapping,
// and their remainders are 0. The && and || rows give 1 or 0.
TEST(Operators, IntegerArithmeticWrapsAndTruncates) {
  const std::vector<Case> cases = {
      {"7/2", VmInt(7), VmInt(2), OP_DIV, VT_INT, "3"},
      {"-7/2 truncates toward zero", VmInt(-7), VmInt(2), OP_DIV, VT_INT, "-3"},
      {"-7%2 keeps the sign of a", VmInt(-7), VmInt(2), OP_MOD, VT_INT, "-1"},
      {"INT_MIN/-1 wraps", VmInt(INT_MIN), VmInt(-1), OP_DIV, VT_INT, "-2147483648"},
      {"INT_MIN%-1 is 0", VmInt(INT_MIN), VmInt(-1), OP_MOD, VT_INT, "0"},
      {"LLONG_MIN/-1 wraps", VmLong(LLONG_MIN), VmInt(-1), OP_DIV, VT_LONG, "-9223372036854775808"},
      {"LLONG_MIN%-1 is 0", VmLong(LLONG_MIN), VmLong(-1), OP_MOD, VT_LONG, "0"},
      {"INT_MAX+1 wraps", VmInt(INT_MAX), VmInt(1), OP_ADD, VT_INT, "-2147483648"},
      {"INT_MIN-1 wraps", VmInt(INT_MIN), VmInt(1), OP_SUB, VT_INT, "2147483647"},
      {"int product wraps", VmInt(65536), VmInt(65536), OP_MUL, VT_INT, "0"},
      {"LLONG_MAX+1 wraps", VmLong(LLONG_MAX), VmInt(1), OP_ADD, VT_LONG, "-9223372036854775808"},
      {"and", VmInt(12), VmInt(10), OP_BITAND, VT_INT, "8"},
      {"or", VmInt(12), VmInt(10), OP_BITOR, VT_INT, "14"},
      {"xor", VmInt(12), VmInt(10), OP_XOR, VT_INT, "6"},
      {"&& both set", VmInt(3), VmInt(-1), OP_AND, VT_INT, "1"},
      {"|| neither set", VmInt(0), VmInt(0), OP_OR, VT_INT, "0"},
  };
  for (const Case& c : cases) Check(c);
}

// Comparisons between two ints give a VT_INT 1 or 0, not VT_BOOL; only string comparisons give
// VT_BOOL.
TEST(Operators, IntegerComparisonsGiveAnIntTruth) {
  const std::vector<Case> cases = {
      {"-1 < 1", VmInt(-1), VmInt(1), OP_LT, VT_INT, "1"},
      {"2 <= 2", VmInt(2), VmInt(2), OP_LE, VT_INT, "1"},
      {"2 > 3", VmInt(2), VmInt(3), OP_GT, VT_INT, "0"},
      {"INT_MIN >= INT_MAX", VmInt(INT_MIN), VmInt(INT_MAX), OP_GE, VT_INT, "0"},
      {"5 == 5", VmInt(5), VmInt(5), OP_EQ, VT_INT, "1"},
      {"5 <> 5", VmInt(5), VmInt(5), OP_NE, VT_INT, "0"},
      {"7 / -2 truncates toward zero", VmInt(7), VmInt(-2), OP_DIV, VT_INT, "-3"},
      {"-8 % 3", VmInt(-8), VmInt(3), OP_MOD, VT_INT, "-2"},
  };
  for (const Case& c : cases) Check(c);
}

// Only the low eight bits of the count are used, so 256 counts as 0 and 1<<256 stays 1. The count
// -255 has low byte 1, so 1<<-255 is 2, and for a long 300 counts as 44. Counts of 32 or 64 are
// not reduced further, so they clear an int or a long. Right shifts copy the sign bit. A double is
// truncated first: 1.9<<3.7 becomes 1<<3, which is 8.
TEST(Operators, ShiftsUseTheLowEightBitsOfTheCount) {
  const std::vector<Case> cases = {
      {"1<<31 is the minimum", VmInt(1), VmInt(31), OP_SHL, VT_INT, "-2147483648"},
      {"1<<32 is 0", VmInt(1), VmInt(32), OP_SHL, VT_INT, "0"},
      {"1<<256 counts 0", VmInt(1), VmInt(256), OP_SHL, VT_INT, "1"},
      {"-8>>40 fills the sign", VmInt(-8), VmInt(40), OP_SHR, VT_INT, "-1"},
      {"8>>40 is 0", VmInt(8), VmInt(40), OP_SHR, VT_INT, "0"},
      {"-8>>1 is arithmetic", VmInt(-8), VmInt(1), OP_SHR, VT_INT, "-4"},
      {"negative count uses its low byte", VmInt(1), VmInt(-255), OP_SHL, VT_INT, "2"},
      {"long 1<<40", VmLong(1), VmInt(40), OP_SHL, VT_LONG, "1099511627776"},
      {"long 1<<64 is 0", VmLong(1), VmInt(64), OP_SHL, VT_LONG, "0"},
      {"long -1>>300 counts 44", VmLong(-1), VmInt(300), OP_SHR, VT_LONG, "-1"},
      {"long 1<<256 counts 0", VmLong(1), VmInt(256), OP_SHL, VT_LONG, "1"},
      {"double 1.9<<3 truncates", VmDouble(1.9), VmDouble(3.7), OP_SHL, VT_DOUBLE, "8"},
  };
  for (const Case& c : cases) Check(c);
}

TEST(Operators, PromotionFollowsTheLeftThenTheRightType) {
  const std::vector<Case> cases = {
      {"long 5 + 1.5 truncates", VmLong(5), VmDouble(1.5), OP_ADD, VT_LONG, "6"},
      {"1.5 + long 5 keeps the fraction", VmDouble(1.5), VmLong(5), OP_ADD, VT_DOUBLE, "6.5"},
      {"int + long is long", VmInt(1), VmLong(1LL << 40), OP_ADD, VT_LONG, "1099511627777"},
      {"int + double is double", VmInt(1), VmDouble(0.5), OP_ADD, VT_DOUBLE, "1.5"},
      {"int + string reads an integer", VmInt(1), Str("2"), OP_ADD, VT_INT, "3"},
      {"int + string 2.5 reads 2", VmInt(1), Str("2.5"), OP_ADD, VT_INT, "3"},
      {"double + string reads a double", VmDouble(1.5), Str("2.5"), OP_ADD, VT_DOUBLE, "4"},
      {"char is a signed byte", VmChar(-1), VmInt(1), OP_ADD, VT_INT, "0"},
      {"bool counts as 1", VmBool(true), VmBool(true), OP_ADD, VT_INT, "2"},
      {"none counts as 0", VmDataImpl(), VmInt(4), OP_SUB, VT_INT, "-4"},
      {"int + null object is the int", VmInt(4), VmNull(), OP_ADD, VT_INT, "4"},
      {"int + huge double string clamps", VmInt(0), Str("99999999999"), OP_ADD, VT_INT, "2147483647"},
      {"long + huge string clamps", VmLong(0), Str("-99999999999999999999"), OP_ADD, VT_LONG,
       "-9223372036854775808"},
      {"7.5 % 2 truncates both", VmDouble(7.5), VmInt(2), OP_MOD, VT_DOUBLE, "1"},
      {"7.5 % 0.5 does not fail", VmDouble(7.5), VmDouble(0.5), OP_MOD, VT_DOUBLE, "0"},
      {"double & double", VmDouble(6.9), VmDouble(3.2), OP_BITAND, VT_DOUBLE, "2"},
      {"1e300 & -1 clamps", VmDouble(1e300), VmInt(-1), OP_BITAND, VT_DOUBLE, "9.22337E+18"},
  };
  for (const Case& c : cases) Check(c);
}

// Unary operators read only the right operand and ignore any left one, even a string. The result
// keeps the right's type, so !2.5 is a double 0, ~ on a long 0 is a long -1, and ++ on INT_MAX
// wraps to INT_MIN.
TEST(Operators, UnaryOperatorsReadOnlyTheRightOperand) {
  const std::vector<Case> cases = {
      {"!0", VmNull(), VmInt(0), OP_NOT, VT_INT, "1"},
      {"!2.5 is a double", VmNull(), VmDouble(2.5), OP_NOT, VT_DOUBLE, "0"},
      {"~0", VmNull(), VmInt(0), OP_BITNOT, VT_INT, "-1"},
      {"~long", VmNull(), VmLong(0), OP_BITNOT, VT_LONG, "-1"},
      {"!empty string", VmNull(), Str(""), OP_NOT, VT_INT, "1"},
      {"! ignores a string on the left", Str("x"), VmInt(5), OP_NOT, VT_INT, "0"},
      {"++ below the root adds 1", VmNull(), VmInt(INT_MAX), OP_INC, VT_INT, "-2147483648"},
      {"-- of a double", VmNull(), VmDouble(0.5), OP_DEC, VT_DOUBLE, "-0.5"},
  };
  for (const Case& c : cases) Check(c);
}

// With a string on the left, + appends the right's text, - deletes each occurrence of the right's
// text, and comparisons compare the two texts, giving VT_BOOL, so "10" < 9 holds. Removal makes
// one left-to-right pass: removing "ab" from "aabb" leaves an "a" and a "b" that join into a new
// "ab", which stays. Null reads as empty text, so "" == null is 1.
TEST(Operators, StringsConcatenateRemoveAndCompare) {
  const std::vector<Case> cases = {
      {"string 1 + int 2", Str("1"), VmInt(2), OP_ADD, VT_STRING, "12"},
      {"string + double text form", Str("x"), VmDouble(0.1), OP_ADD, VT_STRING, "x0.1"},
      {"empty + null", Str(""), VmNull(), OP_ADD, VT_STRING, ""},
      {"abcabc - b", Str("abcabc"), Str("b"), OP_SUB, VT_STRING, "acac"},
      {"aabb - ab leaves the joined ab", Str("aabb"), Str("ab"), OP_SUB, VT_STRING, "ab"},
      {"abab - ab is empty", Str("abab"), Str("ab"), OP_SUB, VT_STRING, ""},
      {"minus empty keeps the text", Str("abc"), Str(""), OP_SUB, VT_STRING, "abc"},
      {"minus an int's text", Str("a1b1"), VmInt(1), OP_SUB, VT_STRING, "ab"},
      {"abc < abd", Str("abc"), Str("abd"), OP_LT, VT_BOOL, "1"},
      {"empty < a", Str(""), Str("a"), OP_LT, VT_BOOL, "1"},
      {"empty == null", Str(""), VmNull(), OP_EQ, VT_BOOL, "1"},
      {"string 10 < int 9 compares text", Str("10"), VmInt(9), OP_LT, VT_BOOL, "1"},
      {"high bytes sort before ascii", Str("\xB0\xA1"), Str("a"), OP_LT, VT_BOOL, "1"},
      {"prefix is less", Str("ab"), Str("abc"), OP_GE, VT_BOOL, "0"},
      {"equal texts", Str("ab"), Str("ab"), OP_NE, VT_BOOL, "0"},
  };
  for (const Case& c : cases) Check(c);
}

// The text of a number joined to a string is the number's own text form, byte for byte.
TEST(Operators, StringPlusAValueAppendsItsTextForm) {
  const double inf = std::numeric_limits<double>::infinity();
  // Doubles print with six significant digits and switch to exponent form with an uppercase E and
  // at least two exponent digits when out of range: 1234567 gives 1.23457E+06 and 0.00001234 gives
  // 1.234E-05, while 123456 and 0.0001 stay plain. Infinity and NaN print as INF and NAN, and -0
  // keeps its sign. A char prints as a signed number, and a null string pointer on either side
  // adds nothing.
  const std::vector<Case> cases = {
      {"int 0", Str("key"), VmInt(0), OP_ADD, VT_STRING, "key0"},
      {"negative int", Str("key"), VmInt(-1), OP_ADD, VT_STRING, "key-1"},
      {"int minimum", Str(""), VmInt(INT_MIN), OP_ADD, VT_STRING, "-2147483648"},
      {"int maximum", Str("k"), VmInt(INT_MAX), OP_ADD, VT_STRING, "k2147483647"},
      {"long minimum", Str("k"), VmLong(LLONG_MIN), OP_ADD, VT_STRING, "k-9223372036854775808"},
      {"char is a signed byte", Str("c"), VmChar(-80), OP_ADD, VT_STRING, "c-80"},
      {"bool", Str("b"), VmBool(true), OP_ADD, VT_STRING, "b1"},
      {"double 0", Str("d"), VmDouble(0.0), OP_ADD, VT_STRING, "d0"},
      {"double -0", Str("d"), VmDouble(-0.0), OP_ADD, VT_STRING, "d-0"},
      {"double 0.3 rounds to six digits", Str("d"), VmDouble(0.1 + 0.2), OP_ADD, VT_STRING, "d0.3"},
      {"double 123456 whole", Str("d"), VmDouble(123456.0), OP_ADD, VT_STRING, "d123456"},
      {"double 1234567 in exponent form", Str("d"), VmDouble(1234567.0), OP_ADD, VT_STRING, "d1.23457E+06"},
      {"double 0.0001 plain", Str("d"), VmDouble(0.0001), OP_ADD, VT_STRING, "d0.0001"},
      {"double 0.00001234 in exponent form", Str("d"), VmDouble(0.00001234), OP_ADD, VT_STRING, "d1.234E-05"},
      {"double -2.5e100", Str("d"), VmDouble(-2.5e100), OP_ADD, VT_STRING, "d-2.5E+100"},
      {"double maximum", Str("d"), VmDouble(DBL_MAX), OP_ADD, VT_STRING, "d1.79769E+308"},
      {"double smallest subnormal", Str("d"), VmDouble(4.9406564584124654e-324), OP_ADD, VT_STRING,
       "d4.94066E-324"},
      {"infinity", Str("d"), VmDouble(-inf), OP_ADD, VT_STRING, "d-INF"},
      {"not a number", Str("d"), VmDouble(std::nan("")), OP_ADD, VT_STRING, "dNAN"},
      {"CP936 text + int", Str("\xD6\xD0\xCE\xC4"), VmInt(12), OP_ADD, VT_STRING, "\xD6\xD0\xCE\xC4" "12"},
      {"string + CP936 text", Str("a"), Str("\xB0\xA1"), OP_ADD, VT_STRING, "a\xB0\xA1"},
      {"string + string", Str("ab"), Str("cd"), OP_ADD, VT_STRING, "abcd"},
      {"empty + string", Str(""), Str("cd"), OP_ADD, VT_STRING, "cd"},
      {"string + empty", Str("ab"), Str(""), OP_ADD, VT_STRING, "ab"},
      {"empty + empty", Str(""), Str(""), OP_ADD, VT_STRING, ""},
      {"string + absent string", Str("ab"), VmString(nullptr), OP_ADD, VT_STRING, "ab"},
      {"absent string + int", VmString(nullptr), VmInt(5), OP_ADD, VT_STRING, "5"},
  };
  for (const Case& c : cases) Check(c);
}

// Outside strings every comparison gives VT_INT. NaN is unequal to everything, itself included,
// and makes <= false. Null on the left equals only null, so null == 0 is 0, yet 0 == null is 1
// because the int on the left reads the null as 0.
TEST(Operators, MixedComparisonsGiveIntsOutsideStrings) {
  const double nan = std::nan("");
  const std::vector<Case> cases = {
      {"int 0 == null", VmInt(0), VmNull(), OP_EQ, VT_INT, "1"},
      {"null == null", VmNull(), VmNull(), OP_EQ, VT_INT, "1"},
      {"null <> null", VmNull(), VmNull(), OP_NE, VT_INT, "0"},
      {"null == int 0 asks no conversion", VmNull(), VmInt(0), OP_EQ, VT_INT, "0"},
      {"int 2 < double 2.5", VmInt(2), VmDouble(2.5), OP_LT, VT_INT, "1"},
      {"long vs int", VmLong(1LL << 40), VmInt(1), OP_GT, VT_INT, "1"},
      {"int vs string", VmInt(10), Str("9"), OP_GT, VT_INT, "1"},
      {"char vs bool", VmChar(1), VmBool(true), OP_EQ, VT_INT, "1"},
      {"double 2.0 == int 2", VmDouble(2.0), VmInt(2), OP_EQ, VT_INT, "1"},
      {"NaN <> 1", VmDouble(nan), VmInt(1), OP_NE, VT_INT, "1"},
      {"NaN == NaN", VmDouble(nan), VmDouble(nan), OP_EQ, VT_INT, "0"},
      {"1 <= NaN", VmInt(1), VmDouble(nan), OP_LE, VT_INT, "0"},
  };
  for (const Case& c : cases) Check(c);
}

// Two objects compare by identity, so two Numberish with the same text are unequal. An object on
// the left that accepts the operator gets the call, and one on the right is read through its text.
TEST(Operators, ObjectsCompareByIdentityAndOperateWhenTheyAccept) {
  sobject<IScriptObject> a(new Numberish("5"));
  sobject<IScriptObject> b(new Numberish("5"));
  {
    const std::vector<Case> cases = {
        {"same object ==", VmObject(a.get()), VmObject(a.get()), OP_EQ, VT_INT, "1"},
        {"equal-valued objects differ", VmObject(a.get()), VmObject(b.get()), OP_EQ, VT_INT, "0"},
        {"object <> null", VmObject(a.get()), VmNull(), OP_NE, VT_INT, "1"},
        {"accepted operator", VmObject(a.get()), VmInt(2), OP_MUL, VT_STRING, "5*"},
        {"int + object reads its text", VmInt(1), VmObject(a.get()), OP_ADD, VT_INT, "6"},
        {"string + object appends its text", Str("n="), VmObject(a.get()), OP_ADD, VT_STRING, "n=5"},
    };
    for (const Case& c : cases) Check(c);
  }
  // Neither the operators nor their results kept a reference.
  EXPECT_EQ(RefCountOf(a.get()), 1);
}

// An accepting object decides == and <> only when the other side is a text or a number. Against
// another object or null, identity decides. An object that does not accept always falls back to
// identity, so Numberish == "5" is 0.
TEST(Operators, EqualityAsksAnObjectOnlyAgainstATextOrANumber) {
  sobject<IScriptObject> c(new Comparing);
  sobject<IScriptObject> d(new Comparing);
  sobject<IScriptObject> n(new Numberish("5"));
  const std::vector<Case> cases = {
      {"against a text", VmObject(c.get()), Str("x"), OP_EQ, VT_INT, "7"},
      {"<> against a text", VmObject(c.get()), Str("x"), OP_NE, VT_INT, "7"},
      {"against an int", VmObject(c.get()), VmInt(3), OP_EQ, VT_INT, "7"},
      {"against a double", VmObject(c.get()), VmDouble(1.5), OP_NE, VT_INT, "7"},
      {"two objects by identity", VmObject(c.get()), VmObject(d.get()), OP_EQ, VT_INT, "0"},
      {"the same object", VmObject(c.get()), VmObject(c.get()), OP_EQ, VT_INT, "1"},
      {"against null", VmObject(c.get()), VmNull(), OP_NE, VT_INT, "1"},
      {"an object that does not compare", VmObject(n.get()), Str("5"), OP_EQ, VT_INT, "0"},
      {"<> on one that does not compare", VmObject(n.get()), VmInt(5), OP_NE, VT_INT, "1"},
      {"the null object against a text", VmNull(), Str(""), OP_EQ, VT_INT, "0"},
  };
  for (const Case& k : cases) Check(k);
}

// Division or % by a numeric zero of any kind raises one shared message, and an empty string
// divisor counts as zero. A string, null or refusing object on the left is first checked against
// the rules for its kind, each with its own message, even when the divisor is 0. With a number on
// the left, codes that are not operators, such as 0, OP_ASSIGN, 24 or 99, give "invalid
// operation".
TEST(Operators, FailuresRaiseCompileErrorsAtTheOrigin) {
  sobject<IScriptObject> a(new Numberish("5"));
  const std::vector<Case> cases = {
      Err("int / 0", VmInt(7), VmInt(0), OP_DIV, "被0除"),
      Err("int % 0", VmInt(7), VmInt(0), OP_MOD, "被0除"),
      Err("long / 0", VmLong(7), VmInt(0), OP_DIV, "被0除"),
      Err("double / 0", VmDouble(7.0), VmInt(0), OP_DIV, "被0除"),
      Err("double / -0.0", VmDouble(7.0), VmDouble(-0.0), OP_DIV, "被0除"),
      Err("double % 0", VmDouble(7.5), VmInt(0), OP_MOD, "被0除"),
      Err("int / empty string", VmInt(7), Str(""), OP_DIV, "被0除"),
      Err("int / long 0", VmInt(7), VmLong(0), OP_DIV, "被0除"),
      Err("long % long 0", VmLong(7), VmLong(0), OP_MOD, "被0除"),
      Err("char % 0.0", VmChar(7), VmDouble(0.0), OP_MOD, "被0除"),
      Err("bool / 0", VmBool(true), VmInt(0), OP_DIV, "被0除"),
      // A zero divisor does not go before the rules of the left operand's kind.
      Err("string / 0", Str("8"), VmInt(0), OP_DIV, "无效操作符"),
      Err("null / 0", VmNull(), VmInt(0), OP_DIV, "invalid operate on object"),
      Err("string * 2", Str("ab"), VmInt(2), OP_MUL, "无效操作符"),
      Err("string = 2", Str("ab"), VmInt(2), OP_ASSIGN, "无效操作符"),
      Err("null + 1", VmNull(), VmInt(1), OP_ADD, "invalid operate on object"),
      Err("object refuses +", VmObject(a.get()), VmInt(1), OP_ADD, "invalid operate on object"),
      Err("code 0", VmInt(1), VmInt(1), 0, "invalid operation"),
      Err("assignment code", VmInt(1), VmInt(1), OP_ASSIGN, "invalid operation"),
      Err("compound code", VmDouble(1), VmInt(1), 24, "invalid operation"),
      Err("code out of range", VmLong(1), VmInt(1), 99, "invalid operation"),
  };
  for (const Case& c : cases) Check(c);
}

// String minus builds its result in a new string object and leaves the left's string object and
// text as they were.
TEST(Operators, OperandsAreNeverChanged) {
  VmDataImpl left = Str("abcabc");
  IScriptString* before = left.s;
  VmDataImpl result = EvaluateOperator(left, Str("b"), OP_SUB);
  EXPECT_EQ(left.s, before);
  EXPECT_STREQ(left.s->c_str(), "abcabc");
  EXPECT_NE(result.s, before);
}

// RemoveSubstring points s at a new string when it removes something, and keeps the same object
// when nothing matches.
TEST(Conversions, RemoveSubstringReplacesTheStringObject) {
  sstring s("xaxbx");
  IScriptString* old = s.get();
  // Keeps the old object readable after s moves to a new one; the Release below hands this
  // reference back.
  old->AddRef();
  RemoveSubstring(s, "x");
  EXPECT_STREQ(s.c_str(), "ab");
  EXPECT_STREQ(old->c_str(), "xaxbx");
  old->Release();

  sstring untouched("abc");
  IScriptString* same = untouched.get();
  RemoveSubstring(untouched, "z");
  EXPECT_EQ(untouched.get(), same);
}

}  // namespace
