/*
 * Tests for sstring, the reference-counted holder of IScriptString objects, and for the free text
 * comparison functions. The empty text is held as a null object. Copies share one object until a
 * change makes a copy of its own. Each way of making or editing a text must leave a cached length
 * that agrees with strlen, which HoldsText checks. The later groups pin the edge rules of search,
 * split, the number and UTF-16 conversions and in-place append. The fixture resets the global
 * engine-strings switch after each of its tests.
 */
#include <gtest/gtest.h>

#include "tests/support/ref_count.h"

#include <climits>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "common/sstring.h"
#include "tests/common/repeated_text.h"
#include "tests/common/thrown_text.h"

namespace {

// Reduces a comparison to -1, 0 or 1, so the tests do not depend on the size CompareText returns;
// for example, 5 and 97 both become 1.
int Sign(int v) { return (v > 0) - (v < 0); }

int32_t CountOf(const sstring& s) { return RefCountOf(s.get()); }

// The text and the length the string keeps for it, which no operation measures again.
::testing::AssertionResult HoldsText(const sstring& s, const char* expected) {
  // All three readings must agree. A cached length left stale by an edit fails here even when
  // c_str reads right.
  const std::string text = s.c_str();
  const size_t length = std::strlen(expected);
  if (text == expected && s.GetLength() == static_cast<int>(length) && s.View() == expected) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "holds \"" << text << "\" with length " << s.GetLength() << ", expected \""
                                       << expected << "\" (" << length << ")";
}

// ---- comparison ----

struct CompareCase {
  const char* label;
  const char* a;
  const char* b;
  // The expected sign of comparing a with b; each case is also checked with the two operands
  // swapped, expecting -sign.
  int sign;
};

TEST(CompareText, EmptyFirstThenSignedBytes) {
  // The high-byte cases expect signed bytes: 0xB0 read as a signed char is -80. That sorts below
  // 'A' (65), below '0' and even below the terminating zero, so "ab\xB0" comes before "ab". The
  // longer cases move the first difference past the first eight bytes.
  const CompareCase cases[] = {
      {"null and empty are equal", nullptr, "", 0},
      {"empty before text", "", "a", -1},
      {"text after null", "a", nullptr, 1},
      {"last byte decides", "abc", "abd", -1},
      {"prefix first", "ab", "abc", -1},
      {"case-sensitive: Z before a", "Z", "a", -1},
      {"double-byte lead before ASCII", "\xB0\xA1", "A", -1},
      {"double-byte lead before a digit", "\xB0", "0", -1},
      {"high byte after the end sorts first", "ab\xB0", "ab", -1},
      {"equal", "same", "same", 0},
      {"a word apart, high byte first", "abcdefgh\xB0", "abcdefghA", -1},
      {"inside the second word", "abcdefghij", "abcdefghik", -1},
      {"first word differs in its last byte", "abcdefg\xB0zz", "abcdefgAzz", -1},
      {"long prefix first", "0123456789abcdef", "0123456789abcdefg", -1},
      {"high byte after a long prefix sorts first", "0123456789abcdef\x81", "0123456789abcdef", -1},
  };
  // Maps nullptr to an empty view, so the byte comparison meets the same "null equals empty" case
  // as CompareText.
  auto view = [](const char* text) { return text ? std::string_view(text) : std::string_view(); };
  for (const CompareCase& c : cases) {
    // Each case runs through both functions in both orders, so CompareText and CompareTextBytes
    // must agree on every pair.
    EXPECT_EQ(Sign(CompareText(c.a, c.b)), c.sign) << c.label;
    EXPECT_EQ(Sign(CompareText(c.b, c.a)), -c.sign) << c.label << " (reversed)";
    EXPECT_EQ(Sign(CompareTextBytes(view(c.a), view(c.b))), c.sign) << c.label << " (bytes)";
    EXPECT_EQ(Sign(CompareTextBytes(view(c.b), view(c.a))), -c.sign) << c.label << " (bytes reversed)";
  }
  // The two empty rules give exactly -1 and 1.
  EXPECT_EQ(CompareText("", "x"), -1);
  // The text-against-null rule also gives exactly 1, not just some positive value.
  EXPECT_EQ(CompareText("x", nullptr), 1);
}

TEST(CompareText, NoCaseAndBounded) {
  // Case folding makes "ABC" equal "abc", and "a" sorts before "B" although 'B' < 'a' as bytes.
  EXPECT_EQ(CompareTextNoCase("ABC", "abc"), 0);
  EXPECT_LT(CompareTextNoCase("a", "B"), 0);
  EXPECT_EQ(CompareTextNoCase(nullptr, ""), 0);
  EXPECT_EQ(CompareTextN("abcx", "abcy", 3), 0);
  EXPECT_LT(CompareTextN("abcx", "abcy", 4), 0);
  EXPECT_EQ(CompareTextN("a", "b", 0), 0);
  // With a count of 0, "a" and "b" compare equal, but "" against "b" still gives -1, so the empty
  // rule is applied before the count.
  EXPECT_EQ(CompareTextN("", "b", 0), -1);
  // Less treats a null sstring as the empty text: null sorts before "a", and "" is not less than
  // null.
  EXPECT_TRUE(sstring::Less(sstring(), sstring("a")));
  EXPECT_FALSE(sstring::Less(sstring(""), sstring()));
}

// ---- holding and sharing ----

TEST(Sstring, EmptyTextHasNoObject) {
  // Both "" and nullptr leave no object, yet c_str and GetLength on the null holder still read as
  // an empty text.
  EXPECT_EQ(sstring("").get(), nullptr);
  EXPECT_EQ(sstring(nullptr).get(), nullptr);
  EXPECT_STREQ(sstring().c_str(), "");
  EXPECT_EQ(sstring().GetLength(), 0);
}

TEST(Sstring, AssignOfItsOwnTextKeepsTheObject) {
  sstring s("abc");
  IScriptString* before = s.get();
  // Assigning a holder its own text keeps the same object and a count of 1.
  s.Assign(s.c_str());
  EXPECT_EQ(s.get(), before);
  EXPECT_EQ(CountOf(s), 1);
  s.Assign(s.c_str() + 1);  // a tail of its own text is copied first
  EXPECT_STREQ(s.c_str(), "bc");
}

TEST(Sstring, CopiesShareOneObjectAndChangesNeverReachIt) {
  // b starts as a second reference to a's object (count 2). ToUpper must copy before changing, so
  // a keeps its text and drops back to count 1.
  sstring a("Mixed Case");
  sstring b = a;
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(CountOf(a), 2);
  b.ToUpper();
  EXPECT_STREQ(a.c_str(), "Mixed Case");
  EXPECT_STREQ(b.c_str(), "MIXED CASE");
  EXPECT_EQ(CountOf(a), 1);
}

// Every way of making a text keeps the length of what it made; copies and moves carry it.
TEST(Sstring, EveryWayOfMakingATextKeepsItsLength) {
  // Each case holds its sstring by value, so the table keeps a reference to each made text until
  // the loop ends.
  struct MadeCase {
    const char* label;
    sstring made;
    const char* expected;
  };
  sstring appended("ab");
  appended.AppendText("cd");
  sstring appendedToEmpty;
  appendedToEmpty.AppendString(sstring("xy"));
  sstring assigned("old text");
  assigned.Assign("new");
  sstring wide;
  wide.FromWide(u"内存 ok");
  sstring appendedWide("a");
  appendedWide.AppendWide(u"内");
  sstring formatted("old");
  formatted.Format("%d-%s", 12, "ab");
  // %c with 0 writes a zero byte, so the held text ends after "a" and its length must be 1, not
  // the 3 bytes formatted.
  sstring formattedZero = sstring::FromFormat("a%cb", 0);
  sstring copied("shared");
  sstring copy = copied;
  sstring moved("moved away");
  sstring movedTo = std::move(moved);
  sstring copyAssigned;
  copyAssigned = copied;
  const MadeCase cases[] = {
      {"from a text", sstring("abc"), "abc"},
      {"assigned over an old text", assigned, "new"},
      {"concatenated", sstring::ConcatText("ab", "cde"), "abcde"},
      {"concatenated strings", sstring::Concat(sstring("ab"), sstring("c")), "abc"},
      {"concatenated with a null text", sstring::ConcatCStr(sstring("ab"), nullptr), "ab"},
      {"appended", appended, "abcd"},
      {"appended to the empty string", appendedToEmpty, "xy"},
      {"from UTF-16", wide, "内存 ok"},
      {"appended UTF-16", appendedWide, "a内"},
      {"formatted", formatted, "12-ab"},
      {"formatted with a zero character", formattedZero, "a"},
      {"from bytes with a zero among them", sstring::FromView(std::string_view("ab\0cd", 5)), "ab"},
      {"from no bytes", sstring::FromView({}), ""},
      {"copied", copy, "shared"},
      {"copy-assigned", copyAssigned, "shared"},
      {"moved", movedTo, "moved away"},
      {"moved from", moved, ""},
  };
  for (const MadeCase& c : cases) EXPECT_TRUE(HoldsText(c.made, c.expected)) << c.label;
}

// An object taken by pointer may be filled afterwards, as the engine fills its output.
TEST(Sstring, ObjectTakenByPointerIsMeasuredWhenAsked) {
  // The object is filled only after the holder takes it, so its length cannot be known at
  // AssignPointer and must be measured on the first request.
  IScriptString* object = sstring::NewStringObject();
  sstring s;
  s.AssignPointer(object);
  object->Assign("filled later");
  EXPECT_TRUE(HoldsText(s, "filled later"));
  sstring copy = s;
  EXPECT_TRUE(HoldsText(copy, "filled later"));

  sstring unmeasured;
  unmeasured.AssignPointer(object);
  // The copy is made before anything asked for a length, so the copy has to measure the shared
  // object itself.
  sstring carried = unmeasured;
  EXPECT_TRUE(HoldsText(carried, "filled later")) << "a copy made before measuring measures itself";
  unmeasured.Reset();
  EXPECT_TRUE(HoldsText(unmeasured, ""));
}

// Detach empties the holder and hands out the object at count 0, leaving the caller to add the
// first reference.
TEST(Sstring, DetachHandsOutCountZero) {
  sstring s("abc");
  IScriptString* p = s.Detach();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(s.get(), nullptr);
  EXPECT_EQ(RefCountOf(p), 0);
  EXPECT_STREQ(p->c_str(), "abc");
  p->AddRef();
  p->Release();
  // Detaching a null holder gives null.
  EXPECT_EQ(sstring().Detach(), nullptr);
}

// ---- concatenation and formatting ----

TEST(Sstring, ConcatAndAppend) {
  // Concatenating null with "" makes no object.
  EXPECT_EQ(sstring::ConcatText(nullptr, "").get(), nullptr);
  EXPECT_STREQ(sstring::ConcatText("ab", nullptr).c_str(), "ab");
  EXPECT_STREQ(sstring::Concat(sstring("ab"), sstring("cd")).c_str(), "abcd");
  EXPECT_STREQ(sstring::ConcatCStr(sstring(), "cd").c_str(), "cd");
  EXPECT_STREQ(sstring::ConcatHolder("ab", sstring()).c_str(), "ab");

  sstring s;
  s.AppendText("x");
  ASSERT_NE(s.get(), nullptr);
  EXPECT_STREQ(s.c_str(), "x");
  IScriptString* before = s.get();
  // Appending "" or null must not replace the object.
  s.AppendText("");
  s.AppendText(nullptr);
  EXPECT_EQ(s.get(), before);
  s.AppendString(sstring("yz"));
  EXPECT_STREQ(s.c_str(), "xyz");
}

// Lengths are int32 counts: a longer result must be refused, never allocated at
// its length cut to 32 bits and then filled past the end (the 4 GiB case).
TEST(Sstring, TextsBeyondAnInt32LengthAreRefused) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer shadows every byte of the 6 GiB of text";
#endif
  RepeatedText beyond4GiB((size_t(1) << 32) + 16);
  RepeatedText beyond2GiB(size_t(INT32_MAX) + 1);
  ASSERT_NE(beyond4GiB.c_str(), nullptr);
  ASSERT_NE(beyond2GiB.c_str(), nullptr);
  // The result would be 2^32 + 17 bytes, which does not fit an int32 length, so an "out of memory"
  // exception is expected instead of an allocation.
  EXPECT_EQ(ThrownText([&] { sstring::ConcatText(beyond4GiB.c_str(), "y"); }), "out of memory");
  // INT32_MAX + 1 + 1 bytes: even the second operand alone is one byte too long for an int32
  // length.
  EXPECT_EQ(ThrownText([&] { sstring::ConcatText("y", beyond2GiB.c_str()); }), "out of memory");
  // Copying a 2^31-byte text is refused in the same way, with no concatenation involved.
  EXPECT_EQ(ThrownText([&] { sstring copy(beyond2GiB.c_str()); }), "out of memory");
}

// Formats through FormatV without the compiler's format checks.
sstring& FormatWith(sstring& s, const char* format, ...) {
  va_list args;
  va_start(args, format);
  s.FormatV(format, args);
  va_end(args);
  return s;
}

TEST(Sstring, Format) {
  EXPECT_STREQ(sstring::FromFormat("%d-%s", 5, "a").c_str(), "5-a");

  sstring kept("old");
  IScriptString* before = kept.get();
  // Both the empty format and the null format must leave the old object in place.
  FormatWith(kept, "");
  FormatWith(kept, nullptr);
  EXPECT_EQ(kept.get(), before) << "an empty format leaves the text unchanged";

  // The target's own text may be an argument.
  sstring s("ab");
  // Both %s arguments still read "ab", so the old text must stay intact until formatting has read
  // it.
  s.Format("%s|%s", s.c_str(), s.c_str());
  EXPECT_STREQ(s.c_str(), "ab|ab");
}

TEST(Sstring, FormatLongerThanTheOldBufferIsWhole) {
  std::string big(3000, 'q');
  sstring s = sstring::FromFormat("<%s>%d", big.c_str(), 7);
  // 3000 'q's plus '<', '>' and '7' make 3003.
  EXPECT_EQ(s.GetLength(), 3003);
  EXPECT_EQ(std::string(s.c_str()), "<" + big + ">7");
}

// ---- changing the text ----

struct EditCase {
  const char* label;
  const char* input;
  const char* expected;
};

template <class Edit>
void CheckEdits(const std::vector<EditCase>& cases, Edit edit) {
  for (const EditCase& c : cases) {
    sstring s(c.input);
    edit(s);
    EXPECT_TRUE(HoldsText(s, c.expected)) << c.label;
  }
}

TEST(Sstring, CaseChangesTouchOnlyAsciiLetters) {
  // Only the ASCII letters a to z change; bytes from 0x80 up are left as they are.
  CheckEdits({{"letters and digits", "ab1", "AB1"},
              {"GBK bytes unchanged", "\xB0\xA1z", "\xB0\xA1Z"},
              {"empty", "", ""}},
             [](sstring& s) { s.ToUpper(); });
  CheckEdits({{"letters", "AbC-Z", "abc-z"}, {"GBK bytes unchanged", "\xC4\xDA", "\xC4\xDA"}},
             [](sstring& s) { s.ToLower(); });
  sstring empty;
  // Changing case on a null holder makes no object.
  empty.ToUpper();
  EXPECT_EQ(empty.get(), nullptr);
}

TEST(Sstring, TrimRemovesSpacesTabsAndBackspaces) {
  // TrimLeft and TrimRight strip any run of space, tab and backspace from their end.
  CheckEdits({{"tab then space", "\t x", "x"},
              {"backspaces", "\b\bx ", "x "},
              {"inner blanks kept", " a b", "a b"},
              {"nothing to trim", "x", "x"}},
             [](sstring& s) { s.TrimLeft(); });
  CheckEdits({{"space then tab", "x \t", "x"},
              {"backspace", " x\b", " x"},
              {"nothing to trim", "x", "x"}},
             [](sstring& s) { s.TrimRight(); });

  // The IfSpace forms trim only when the end byte is a space: "\tx " stays whole. Once started,
  // they also strip tabs and backspaces, so " \t\bx " becomes "x ".
  CheckEdits({{"tab first is kept", "\tx ", "\tx "},
              {"space first", " \t\bx ", "x "},
              {"only blanks", "  \t", ""}},
             [](sstring& s) { s.TrimLeftIfSpace(); });
  CheckEdits({{"tab last is kept", " x\t", " x\t"},
              {"space last", " x\b\t ", " x"},
              {"empty", "", ""}},
             [](sstring& s) { s.TrimRightIfSpace(); });

  // Trimming away everything leaves an empty object rather than the null holder.
  for (bool left : {true, false}) {
    sstring blanks(" \t\b ");
    left ? blanks.TrimLeft() : blanks.TrimRight();
    EXPECT_NE(blanks.get(), nullptr) << "an empty string object remains";
    EXPECT_EQ(blanks.GetLength(), 0);
  }
}

struct ReplaceCase {
  const char* label;
  const char* input;
  const char* find;
  const char* replacement;
  const char* expected;
};

TEST(Sstring, Replace) {
  // Matches are taken left to right without overlap, and the inserted text is not scanned again.
  // So "aa" with a→aa gives "aaaa", and "aaa" with aa→b gives "ba". A null or empty find, or a
  // null replacement, leaves the text as it was.
  const ReplaceCase cases[] = {
      {"every occurrence", "aXbX", "X", "YY", "aYYbYY"},
      {"replacement holding the find text", "aa", "a", "aa", "aaaa"},
      {"no overlap", "aaa", "aa", "b", "ba"},
      {"shorter", "a--b--", "--", "+", "a+b+"},
      {"to nothing", "abc", "b", "", "ac"},
      {"no occurrence", "abc", "x", "y", "abc"},
      {"empty find", "abc", "", "y", "abc"},
      {"null find", "abc", nullptr, "y", "abc"},
      {"null replacement", "abc", "b", nullptr, "abc"},
      {"empty target", "", "a", "b", ""},
      {"at both ends", "XaX", "X", "YY", "YYaYY"},
      {"everything removed", "----", "--", "", ""},
      {"find longer than the text", "ab", "abc", "x", "ab"},
      {"find at the very end", "abcd", "cd", "!", "ab!"},
  };
  for (const ReplaceCase& c : cases) {
    sstring s(c.input);
    s.Replace(c.find, c.replacement);
    EXPECT_TRUE(HoldsText(s, c.expected)) << c.label;
  }
  sstring same("abab");
  IScriptString* before = same.get();
  // A replacement equal to the found text must keep the same object.
  same.Replace("ab", "ab");
  EXPECT_EQ(same.get(), before);
}

// ---- parts, search and split ----

TEST(Sstring, LeftRightMid) {
  sstring abc("abc");
  // A count of 0 or a null text gives the null holder; a count past the end stops at the length,
  // as Left("abc", 9) shows.
  EXPECT_EQ(sstring::Left("abc", 0).get(), nullptr);
  EXPECT_EQ(sstring::Left(nullptr, 2).get(), nullptr);
  EXPECT_TRUE(HoldsText(sstring::Left("abc", 2), "ab"));
  EXPECT_TRUE(HoldsText(sstring::Left("abc", 9), "abc"));
  EXPECT_TRUE(HoldsText(abc.Head(1), "a"));
  EXPECT_TRUE(HoldsText(abc.Right(5), "abc"));
  EXPECT_TRUE(HoldsText(abc.Right(2), "bc"));
  EXPECT_EQ(abc.Right(0).get(), nullptr);

  struct MidCase { int start, count; const char* expected; };
  // When start + count runs past the end, start moves back so that count bytes still fit. Mid(4,3)
  // on "abcdef" starts at 6 - 3 = 3 and gives "def"; Mid(9,2) starts at 4 and gives "ef".
  const MidCase cases[] = {{1, 3, "bcd"}, {4, 3, "def"}, {9, 2, "ef"}, {0, 6, "abcdef"}, {2, 0, ""}};
  sstring s("abcdef");
  for (const MidCase& c : cases) {
    EXPECT_TRUE(HoldsText(s.Mid(c.start, c.count), c.expected)) << c.start << "," << c.count;
  }
  EXPECT_EQ(sstring().Mid(0, 0).get(), nullptr);
}

TEST(Sstring, FindAndReverseFind) {
  struct FindCase { const char* label; const char* source; const char* text; int start; int found; };
  // Find returns the first match at or after start. An empty text matches at start itself. A start
  // equal to the length or negative, a null text, or an empty source gives -1.
  const FindCase finds[] = {
      {"from inside", "abcb", "b", 2, 3},
      {"from the start", "abcb", "b", 0, 1},
      {"empty text at start", "abcb", "", 2, 2},
      {"start at the length", "abcb", "b", 4, -1},
      {"text running past the end", "abcd", "cde", 0, -1},
      {"text ending at the end", "abcd", "cd", 1, 2},
      {"negative start", "abcb", "b", -1, -1},
      {"null text", "abcb", nullptr, 0, -1},
      {"absent", "abcb", "x", 0, -1},
      {"empty source", "", "", 0, -1},
  };
  for (const FindCase& c : finds) EXPECT_EQ(sstring(c.source).Find(c.text, c.start), c.found) << c.label;

  // ReverseFind returns the last match that begins at or before start. Start 2 finds the "b" at 1,
  // not the one at 3. A start past the end is clamped, and an empty text gives the length, 4 here.
  const FindCase reverse[] = {
      {"from inside", "abcb", "b", 2, 1},
      {"from the end", "abcb", "b", 4, 3},
      {"start beyond the length", "abcb", "cb", 99, 2},
      {"empty text gives the length", "abcb", "", 0, 4},
      {"absent", "abcb", "x", 3, -1},
      {"null text", "abcb", nullptr, 3, -1},
      {"empty source", "", "a", 0, -1},
  };
  for (const FindCase& c : reverse) {
    EXPECT_EQ(sstring(c.source).ReverseFind(c.text, c.start), c.found) << c.label;
  }
  // Without a start, the search begins from the end: the last '/' in "a/b/c" is at 3.
  EXPECT_EQ(sstring("a/b/c").ReverseFind("/"), 3);
}

TEST(Sstring, Split) {
  struct SplitCase { const char* label; const char* text; const char* separator; std::vector<std::string> pieces; };
  // A trailing separator adds no empty piece, but a leading one does, so ",," gives two empty
  // pieces. An empty text or an empty separator gives no pieces. Separators do not overlap, so
  // "aaa" split by "aa" gives "" and "a".
  const SplitCase cases[] = {
      {"trailing separator adds nothing", "a,b,,c,", ",", {"a", "b", "", "c"}},
      {"leading separator", ",a", ",", {"", "a"}},
      {"no separator", "abc", ",", {"abc"}},
      {"longer separator", "a::b", "::", {"a", "b"}},
      {"empty text", "", ",", {}},
      {"empty separator", "a,b", "", {}},
      {"separators alone", ",,", ",", {"", ""}},
      {"separator at both ends", ",a,", ",", {"", "a"}},
      {"separator repeating itself", "aaa", "aa", {"", "a"}},
      {"separator longer than the text", "a", "abc", {"a"}},
  };
  for (const SplitCase& c : cases) {
    // The vector starts with a stale entry, so the expected lists also show that Split clears it
    // first.
    std::vector<sstring> pieces{sstring("stale")};
    sstring(c.text).Split(sstring(c.separator), pieces);
    std::vector<std::string> got;
    for (const sstring& p : pieces) {
      got.emplace_back(p.c_str());
      // Each piece must carry a cached length that matches its text.
      EXPECT_TRUE(HoldsText(p, p.c_str())) << c.label;
    }
    EXPECT_EQ(got, c.pieces) << c.label;
  }
  std::vector<sstring> pieces;
  sstring("a,,b").Split(sstring(","), pieces);
  ASSERT_EQ(pieces.size(), 3u);
  // The empty middle piece of "a,,b" is held as null, like any empty text.
  EXPECT_EQ(pieces[1].get(), nullptr) << "an empty piece is the null string";
}

// ---- conversions ----

TEST(Sstring, ToIntReadsLikeStrtolAndClamps) {
  struct IntCase { const char* text; int32_t value; };
  // Leading whitespace and a sign are read, digits stop at the first other byte, and the base is
  // always 10 ("0x10" reads the 0). Values beyond the int32 range clamp to INT32_MAX or INT32_MIN.
  const IntCase cases[] = {
      {" 12ab", 12},          {"x", 0},   {"", 0},        {"-5", -5},   {"+7", 7},
      {"99999999999", INT32_MAX},         {"-99999999999", INT32_MIN}, {"0x10", 0},
      {"\t\n 42", 42},       {"2147483647", INT32_MAX},   {"-2147483648", INT32_MIN},
  };
  for (const IntCase& c : cases) EXPECT_EQ(sstring(c.text).ToInt(), c.value) << '"' << c.text << '"';
}

TEST(Sstring, ToDoubleAcceptsPlainDecimalsOnly) {
  struct DoubleCase { const char* text; double value; };
  // Only decimal forms are read. An exponent without digits is ignored, so "1e" gives 1. "inf",
  // "nan", hex floats and a bare sign give 0.
  const DoubleCase cases[] = {
      {"2.5", 2.5},   {" -1e3", -1000.0}, {".5", 0.5},   {"5.", 5.0},   {"1e", 1.0},
      {"12abc", 12},  {"+0.25E+1", 2.5},   {"abc", 0.0}, {"inf", 0.0},  {"nan", 0.0},
      {"0x1p3", 0.0}, {"-", 0.0},          {"", 0.0},
  };
  for (const DoubleCase& c : cases) EXPECT_EQ(sstring(c.text).ToDouble(), c.value) << '"' << c.text << '"';
}

TEST(Sstring, WideConversionOfGbkText) {
  sstring gbk("内存溢出");
  // The literal's bytes are pinned first, since the conversions below are checked against exactly
  // these bytes.
  ASSERT_STREQ(gbk.c_str(), "\xC4\xDA\xB4\xE6\xD2\xE7\xB3\xF6");
  EXPECT_EQ(gbk.ToWideString(), u"内存溢出");

  sstring back;
  back.FromWide(u"内存溢出 ok");
  EXPECT_STREQ(back.c_str(), "\xC4\xDA\xB4\xE6\xD2\xE7\xB3\xF6 ok");

  // One "?" per character without a GBK form, a surrogate pair included.
  back.FromWide(u"a\u0E01b\U0001F600c");
  // A character with no GBK form becomes one '?', and a surrogate pair also counts as one
  // character.
  EXPECT_STREQ(back.c_str(), "a?b?c");
}

TEST(Sstring, ToWideCountsWithANullBuffer) {
  sstring gbk("内存x");
  // The null buffer gives the count with the terminator: three characters plus one zero make 4.
  int n = gbk.ToWide(nullptr);
  EXPECT_EQ(n, 4);
  // The '#' fill means the text only reads back right if ToWide wrote its own terminator.
  std::vector<char16_t> buffer(n, u'#');
  EXPECT_EQ(gbk.ToWide(buffer.data()), n);
  EXPECT_EQ(std::u16string(buffer.data()), u"内存x");

  char16_t one = u'#';
  // An empty holder still needs 1 unit, and writes only the terminating zero.
  EXPECT_EQ(sstring().ToWide(nullptr), 1);
  EXPECT_EQ(sstring().ToWide(&one), 1);
  EXPECT_EQ(one, 0);
}

TEST(Sstring, WideHelpers) {
  sstring s("keep");
  // FromWide("") leaves an empty object, while AssignWide("") at the end leaves the null holder.
  s.FromWide(u"");
  EXPECT_NE(s.get(), nullptr) << "an empty string object, not null";
  EXPECT_EQ(s.GetLength(), 0);

  s.AssignWide(u"内存");
  EXPECT_TRUE(StringEqualsWide(s, u"内存"));
  EXPECT_TRUE(StringDiffersWide(s, u"内"));
  EXPECT_FALSE(s.NotEqualWide(u"内存"));
  s.AppendWide(u"溢出");
  EXPECT_STREQ(s.c_str(), "内存溢出");
  s.AssignWide(u"");
  EXPECT_EQ(s.get(), nullptr);
}

// ---- appending in place ----

// A text is appended to in place only by its one holder and within its room; a text
// anyone else holds, or one filled from outside, never changes under them.
TEST(Sstring, AppendInPlaceOnlyForTheOneHolderWithRoom) {
  sstring built = sstring::Appended("abc", "de");
  IScriptStringImpl* own = OwnString(built.get());
  ASSERT_NE(own, nullptr);
  // A text made by Appended has room past its length, so later appends can land in place.
  EXPECT_GE(own->RoomSize(), 10) << "a text being built has room to grow";
  EXPECT_EQ(StringView(built.get()), "abcde");
  // AppendUnshared writes into the same buffer and updates the length, here from 5 to 7.
  ASSERT_TRUE(own->AppendUnshared("fg"));
  EXPECT_STREQ(built.get()->c_str(), "abcdefg");
  EXPECT_EQ(own->Length(), 7);

  sstring other = built;  // a second holder
  // With a second holder the object is shared, so the append is refused and the other holder's
  // text is untouched.
  EXPECT_FALSE(own->AppendUnshared("h"));
  EXPECT_STREQ(other.c_str(), "abcdefg");
  other.Reset();

  // RoomSize more bytes on top of the 7 already held cannot fit, so the append is refused and the
  // text is unchanged.
  EXPECT_FALSE(own->AppendUnshared(std::string(static_cast<size_t>(own->RoomSize()), 'x'))) << "past the room";
  EXPECT_STREQ(built.get()->c_str(), "abcdefg");

  // Filled through Alloc: measured when first asked, not taken from before.
  IScriptString* filled = sstring::NewStringObject(16);
  sstring holder;
  holder.AssignPointer(filled);
  std::strcpy(filled->Alloc(8), "12345");
  EXPECT_EQ(StringView(filled), "12345");
  ASSERT_TRUE(OwnString(filled)->AppendUnshared("6"));
  EXPECT_STREQ(filled->c_str(), "123456");
}

// ---- the engine's string objects ----

class EngineStrings : public ::testing::Test {
 protected:
  // Turns the global switch off even when a test fails, so later tests start in the plain mode.
  void TearDown() override { sstring::UseEngineStrings(false); }
};

TEST_F(EngineStrings, NewObjectsReadEmptyAsEmptyText) {
  sstring plain(" ");
  plain.TrimLeft();
  // In the plain mode, an object trimmed to nothing reads c_str as null; with engine strings on it
  // reads as "".
  EXPECT_EQ(plain.get()->c_str(), nullptr);

  sstring::UseEngineStrings(true);
  sstring engine(" ");
  engine.TrimLeft();
  ASSERT_NE(engine.get(), nullptr);
  EXPECT_STREQ(engine.get()->c_str(), "");
}

}  // namespace
