/*
 * Tests the helper object's script methods ConvertToJson, HtmlEncode and NewGUID, how it handles
 * missing arguments and unknown names, and the functions that turn GUID numbers into text. Record
 * plays a script-class instance whose members become JSON object keys. JSON output is compared
 * with a reference built on jsoncpp's StyledWriter, converting between ANSI and UTF-8 on the way
 * in and out. The comparison runs over fixed edge-case texts and over 400 random trees from
 * RandomValues.
 */
#include <gtest/gtest.h>

#include <json/json.h>

#include <deque>
#include <random>
#include <regex>
#include <set>

#include "common/counted.h"
#include "libs/base/array_object.h"
#include "libs/base/guid_text.h"
#include "libs/base/helper_object.h"
#include "libs/base/map_object.h"
#include "platform/codepage.h"
#include "tests/libs/base/base_test_support.h"

using namespace base_test;

namespace {

// Stands in for a script-class instance: named member variables read as properties.
class Record : public ScriptObjectBase<IScriptObject> {
 public:
  // A member whose name is null reads as the empty name.
  Record(std::vector<std::pair<const char*, VmDataImpl>> members) : members_(std::move(members)) {}
  int32_t GetMemberVarCount() override { return static_cast<int32_t>(members_.size()); }
  IScriptString* GetMemberVar(int32_t i) override {
    // Each call returns a newly detached string, or null for an unnamed member.
    return members_[i].first ? sstring(members_[i].first).Detach() : nullptr;
  }
  _vm_data* GetProp(_vm_data* out, const char* name) override {
    for (auto& m : members_) {
      // This is a linear search by name, and a null name matches only "".
      if (std::string(m.first ? m.first : "") == name) {
        *out = m.second;
        return out;
      }
    }
    ThrowError("no such member");
  }

 private:
  std::vector<std::pair<const char*, VmDataImpl>> members_;
};

class Helper : public ::testing::Test {
 protected:
  // Both helpers call the script method with one argument and return the result's text.
  std::string Json(const _vm_data& v) { return Text(CallMethod(helper_.get(), "ConvertToJson", {v})); }
  std::string Html(const _vm_data& v) { return Text(CallMethod(helper_.get(), "HtmlEncode", {v})); }

  sobject<IHelperImpl> helper_{new IHelperImpl};
};

// The array is reference counted, and the returned value holds it.
VmDataImpl NewArray(std::vector<VmDataImpl> elements) {
  auto* a = new IArrayImpl(true);
  for (auto& e : elements) a->Add(e);
  return VmDataImpl(VmObject(a));
}

TEST_F(Helper, JsonOfPlainValuesIsAlwaysAString) {
  struct Case { const char* name; VmDataImpl value; std::string json; };
  const Case cases[] = {
      {"int", VmInt(5), "\"5\"\n"},
      {"bool true is the digit 1", VmBool(true), "\"1\"\n"},
      {"double", VmDouble(2.5), "\"2.5\"\n"},
      {"null object", VmNull(), "\"\"\n"},
      {"empty value", VmDataImpl(), "\"\"\n"},
      {"escaped text", Str("a\"b\\\t"), "\"a\\\"b\\\\\\t\"\n"},
      {"Chinese text leaves as UTF-16 escapes", Str("中文"), "\"\\u4e2d\\u6587\"\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Json(c.value), c.json) << c.name;
}

TEST_F(Helper, JsonOfCollectionsAndMembers) {
  EXPECT_EQ(Json(NewArray({})), "[]\n");
  EXPECT_EQ(Json(NewArray({VmInt(1), NewArray({Str("2"), Str("x")}), NewArray({})})),
            "[\n   \"1\",\n   [ \"2\", \"x\" ],\n   []\n]\n");

  sobject<Record> record(new Record({{"name", Str("张三")},
                                     {"tags", NewArray({Str("a")})},
                                     {nullptr, VmInt(1)}}));
  // Keys come out sorted, so the unnamed member's "" key precedes "name" and "tags".
  EXPECT_EQ(Json(VmObject(record.get())),
            "{\n   \"\" : \"1\",\n   \"name\" : \"\\u5f20\\u4e09\",\n   \"tags\" : [ \"a\" ]\n}\n");

  sobject<Record> inArray(new Record({{"n", Str("中")}}));
  EXPECT_EQ(Json(NewArray({VmObject(inArray.get())})), "[\n   {\n      \"n\" : \"\\u4e2d\"\n   }\n]\n");
  sobject<IHelperImpl> noMembers(new IHelperImpl);
  // An object with no member variables, here the helper itself, is written as an empty JSON
  // object.
  EXPECT_EQ(Json(VmObject(noMembers.get())), "{}\n");
}

TEST_F(Helper, JsonOfMapsReadsNumericKeysOrFails) {
  sobject<IMapImpl> numbered(new IMapImpl(true));
  numbered->SetArrayProp(VmInt(1), Str("b"));
  numbered->SetArrayProp(VmInt(0), Str("a"));
  // Integer keys are written as an array in key order. Key 1 was set first, yet "a" at key 0 comes
  // out first.
  EXPECT_EQ(Json(VmObject(numbered.get())), "[ \"a\", \"b\" ]\n");

  sobject<IMapImpl> named(new IMapImpl(true));
  named->SetArrayProp(Str("a"), VmInt(1));
  named->SetArrayProp(Str("b"), VmInt(2));
  // Text keys cannot be read as indexes, so the conversion fails.
  EXPECT_EQ(ErrorOf([&] { Json(VmObject(named.get())); }), "out of bound(map)");
}

TEST_F(Helper, JsonRefusesLoopsButNotSharedValues) {
  sobject<IArrayImpl> self(new IArrayImpl(true));
  self->Add(VmInt(1));
  self->Add(VmObject(self.get()));
  sobject<IArrayImpl> a(new IArrayImpl(true));
  sobject<IArrayImpl> b(new IArrayImpl(true));
  a->Add(VmObject(b.get()));
  b->Add(VmObject(a.get()));
  sobject<IMapImpl> map(new IMapImpl(true));
  sobject<IArrayImpl> inMap(new IArrayImpl(true));
  map->SetArrayProp(VmInt(0), VmObject(inMap.get()));
  inMap->Add(VmObject(map.get()));

  const std::pair<const char*, VmDataImpl> loops[] = {
      {"array inside itself", VmObject(self.get())},
      {"two arrays holding each other", VmObject(a.get())},
      {"array and map", VmObject(inMap.get())},
      {"loop below a plain array", NewArray({Str("x"), VmObject(b.get())})},
  };
  for (const auto& [name, value] : loops) {
    EXPECT_EQ(ErrorOf([&] { Json(value); }), "ConvertToJson: cyclic reference") << name;
  }

  // The marks are gone after a refusal, and a value held twice side by side is no loop.
  VmDataImpl shared = NewArray({Str("s")});
  // Shared values can still be written after the refusals above, which shows no mark left over
  // from a refused conversion blocks them.
  EXPECT_EQ(Json(NewArray({shared, shared})), "[\n   [ \"s\" ],\n   [ \"s\" ]\n]\n");

  // Clearing these collections breaks the loops built above, so the reference counts can fall to
  // zero when the test ends.
  self->Clear();
  a->Clear();
  map->Clear();
}

TEST_F(Helper, JsonRefusesNestingPastAThousandLevels) {
  // chain(depth) gives depth nested arrays, with the innermost one empty.
  auto chain = [](int depth) {
    VmDataImpl value = NewArray({});
    for (int i = 1; i < depth; ++i) value = NewArray({value});
    return value;
  };
  std::string deepest = Json(chain(1000));
  // Up to the first ']' the text holds only opening brackets, spaces and newlines, so all 1000
  // levels were written as nesting.
  EXPECT_EQ(deepest.find_first_not_of("[ \n"), deepest.find(']'));
  EXPECT_EQ(ErrorOf([&] { Json(chain(1001)); }), "ConvertToJson: nesting too deep");
}

// The layout scripts receive is jsoncpp's StyledWriter's: the conversion as it
// was first built on it, to compare the direct writer with.
Json::Value ReferenceValue(const _vm_data& v) {
  // A value that is not an object, or is a null object, becomes a JSON string of its text
  // converted from ANSI to UTF-8.
  if (v.type != VT_OBJECT || !v.o) return Json::Value(platform::AnsiToUtf8(ValueText(v).View()));
  if (auto* items = ContractOf<IScriptCollection>(v.o)) {
    Json::Value array(Json::arrayValue);
    // A collection is read element by element by integer index.
    for (int32_t i = 0; i < items->GetCount(); ++i) array.append(ReferenceValue(GetIndex(items, VmInt(i))));
    return array;
  }
  Json::Value members(Json::objectValue);
  for (int32_t i = 0; i < v.o->GetMemberVarCount(); ++i) {
    sstring name;
    name.AssignPointer(v.o->GetMemberVar(i));
    members[platform::AnsiToUtf8(name.View())] = ReferenceValue(GetProperty(v.o, name.c_str()));
  }
  return members;
}

std::string ReferenceJson(const _vm_data& v) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  Json::StyledWriter writer;
  return platform::Utf8ToAnsi(writer.write(ReferenceValue(v)));
#pragma GCC diagnostic pop
}

TEST_F(Helper, JsonEscapesTextsAsJsoncppDoes) {
  std::string controls;
  // The string holds every control character from 1 to 0x1F.
  for (char c = 1; c < 0x20; ++c) controls += c;
  struct Case { const char* name; VmDataImpl value; };
  const Case cases[] = {
      {"empty string", Str("")},
      {"every control character", Str(controls.c_str())},
      {"quote, backslash, slash and DEL", Str("\"\\/\x7f'")},
      {"double-byte text beside ASCII", Str("a中b文\t")},
      {"euro sign byte and a lone 0xFF", Str("\x80\xff")},
      {"lead byte at the end", Str("ab\x81")},
      {"lead byte before an ASCII byte", Str("\x81\x20x")},
      {"lead byte before a control character", Str("\xb0\x01")},
      {"the most negative int", VmInt(INT32_MIN)},
      {"the largest long", VmLong(INT64_MAX)},
      {"a large double", VmDouble(1e300)},
      {"a small negative double", VmDouble(-2.5e-7)},
      {"bool false", VmBool(false)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Json(c.value), ReferenceJson(c.value)) << c.name;
    // Each value is checked again inside a two-element array, which covers the single-line array
    // layout as well.
    EXPECT_EQ(Json(NewArray({c.value, c.value})), ReferenceJson(NewArray({c.value, c.value}))) << c.name;
  }
}

// Random trees around the layout's edges: arrays near 25 elements and lines near
// 74 columns, nested arrays and members whose names repeat or come unordered.
class RandomValues {
 public:
  explicit RandomValues(uint32_t seed) : random_(seed) {}

  VmDataImpl Value(int depth) {
    // Past depth 3 only kinds 0 to 3 are drawn, all of them strings, which ends the recursion.
    // Below that, kinds 0 to 4 are strings, 5 is an integer, 6 and 7 are arrays, and 8 and 9 are
    // records.
    const int kind = Below(depth > 3 ? 4 : 10);
    if (kind < 5) return Str(Text(Below(4) == 0 ? 24 : 8).c_str());
    if (kind < 6) return VmInt(static_cast<int32_t>(random_()));
    if (kind < 8) {
      std::vector<VmDataImpl> elements;
      // One array in four gets 20 to 29 elements, enough to cross the layout's element limit. The
      // rest get 0 to 4.
      const int count = Below(4) == 0 ? 20 + Below(10) : Below(5);
      for (int i = 0; i < count; ++i) elements.push_back(Value(depth + 1));
      return NewArray(std::move(elements));
    }
    std::vector<std::pair<const char*, VmDataImpl>> members;
    const int count = Below(5);
    for (int i = 0; i < count; ++i) {
      // Record keeps only the name's pointer. A deque does not move its elements on push_back, so
      // the pointers stay valid, and records_ keeps each record alive.
      names_.push_back(Text(3));
      members.emplace_back(names_.back().c_str(), Value(depth + 1));
    }
    records_.emplace_back(new Record(std::move(members)));
    return VmDataImpl(VmObject(records_.back().get()));
  }

 private:
  int Below(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }
  std::string Text(int longest) {
    static const char* const kPieces[] = {"a", "b", "Z", " ", "\"", "\\", "\n", "\x01", "\x7f", "中", "文",
                                          "\x81", "\xff", "/"};
    std::string text;
    // A text has up to longest pieces, chosen from the 14 in kPieces.
    for (int n = Below(longest + 1); n > 0; --n) text += kPieces[Below(14)];
    return text;
  }

  std::mt19937 random_;
  std::deque<std::string> names_;
  std::vector<sobject<Record>> records_;
};

TEST_F(Helper, JsonLayoutIsStyledWritersOverRandomTrees) {
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    RandomValues values(seed);
    VmDataImpl value = values.Value(0);
    // ASSERT stops at the first mismatch and names the seed, so the failing tree can be rebuilt.
    ASSERT_EQ(Json(value), ReferenceJson(value)) << "seed " << seed;
  }
}

TEST_F(Helper, HtmlEncode) {
  struct Case { const char* name; VmDataImpl value; std::string html; };
  const Case cases[] = {
      {"tab is four spaces", Str("a\tb"), "a&nbsp;&nbsp;&nbsp;&nbsp;b"},
      {"line break", Str("a\nb"), "a<br>b"},
      {"an entity is encoded again", Str("&lt;"), "&amp;lt;"},
      {"markup and quotes", Str("<a href=\"x\">"), "&lt;a&nbsp;href=&quot;x&quot;&gt;"},
      {"carriage return and GBK kept", Str("中\r"), "中\r"},
      {"number's text", VmInt(-3), "-3"},
      {"single quote, so a value quoted with it stays one",
       Str("x' onmouseover='y"), "x&#39;&nbsp;onmouseover=&#39;y"},
      {"all eight side by side", Str("&\"'<> \n\t"),
       "&amp;&quot;&#39;&lt;&gt;&nbsp;<br>&nbsp;&nbsp;&nbsp;&nbsp;"},
      {"nothing to encode", Str("plain"), "plain"},
      {"null", VmNull(), ""},
  };
  // Carriage returns and double-byte text are kept as they are, and each tab becomes four &nbsp;.
  for (const Case& c : cases) EXPECT_EQ(Html(c.value), c.html) << c.name;
}

TEST_F(Helper, FailuresAndIgnoredMembers) {
  EXPECT_EQ(ErrorOf([&] { CallMethod(helper_.get(), "ConvertToJson"); }), "missing arg");
  EXPECT_EQ(ErrorOf([&] { CallMethod(helper_.get(), "HtmlEncode"); }), "missing arg");
  // Method names are matched case-sensitively.
  EXPECT_EQ(ErrorOf([&] { CallMethod(helper_.get(), "htmlEncode", {Str("x")}); }),
            "helper.htmlEncode() not implement!");
  EXPECT_EQ(ErrorOf([&] { CallMethod(helper_.get(), nullptr); }), "helper.(null)() not implement!");
  // An extra argument does not change the result.
  EXPECT_EQ(Html(Str("<")), Text(CallMethod(helper_.get(), "HtmlEncode", {Str("<"), VmInt(9)})));
  // Any property name reads as a null object, and setting one raises no error.
  VmDataImpl anything = GetProperty(helper_.get(), "Anything");
  EXPECT_EQ(anything.type, VT_OBJECT);
  EXPECT_EQ(anything.o, nullptr);
  helper_->SetProp("Anything", VmInt(1));
}

TEST_F(Helper, NewGuidsAreWellFormedAndDistinct) {
  const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[0-9A-F]{4}-[0-9A-F]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 10000; ++i) {
    // Each GUID must match the uppercase 8-4-4-4-12 form with a version digit of 4, and across
    // 10,000 calls all of them must differ.
    std::string text = Text(CallMethod(helper_.get(), "NewGUID", {VmInt(1)}));
    ASSERT_TRUE(std::regex_match(text, form)) << text;
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 10000u);
  sstring direct;
  direct.AssignPointer(helper_->NewGUID());
  EXPECT_EQ(direct.GetLength(), 36);
}

TEST(GuidText, TailGroupsAreLittleEndianNumbers) {
  platform::Guid guid{0x01234567, 0x89AB, 0x4CDE, {0x80, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}};
  // Bytes 0x80 and 0x11 are read as the number 0x1180, bytes 0x22 and 0x33 as 0x3322, and the last
  // four bytes as 0x77665544.
  EXPECT_STREQ(FormatGuidNumbers(GuidToNumbers(guid)).c_str(), "01234567-89AB-4CDE-1180-332277665544");
}

TEST(GuidText, FallbackSeedsEachDrawWithTheTickPlusItsIndex) {
  uint32_t reads = 0;
  GuidNumbers numbers = FallbackGuidNumbers([&] {
    ++reads;
    return 1000u;
  });
  // The tick source is read once for each of the six numbers.
  EXPECT_EQ(reads, 6u);
  // The first draws after seeding with 1000 to 1005 (seed 1 would draw 41).
  EXPECT_EQ(numbers, (GuidNumbers{3304, 3307, 3310, 3313, 3317, 3320}));
  // The first and last numbers are written with 8 hex digits and the four between them with 4. For
  // example, 3304 gives 00000CE8.
  EXPECT_STREQ(FormatGuidNumbers(numbers).c_str(), "00000CE8-0CEB-0CEE-0CF1-0CF500000CF8");
}

}  // namespace
