/*
 * These tests cover how VPropValue converts each kind to text and to an integer, how kind names
 * map to kind numbers, and how slash-separated property paths are found or created on a control.
 * Reading a property through the control can add it, so several tests count properties before and
 * after a read. With duplicate names, both reads and writes go to the first match.
 */
#include <gtest/gtest.h>

#include "model_fixtures.h"

namespace {

TEST(PropValue, TextFormsOfEveryKind) {
  VPropValue fresh;
  // A default value has kind string, empty text and number 0.
  EXPECT_EQ(fresh.GetKind(), VPropValue::kString);
  EXPECT_STREQ(fresh.ToString().c_str(), "");
  EXPECT_EQ(fresh.ToInt(), 0);

  struct Case {
    const char* label;
    void (*set)(VPropValue&);
    const char* text;
    int32_t number;
  };
  // ToInt skips leading blanks, accepts a sign and stops at the first non-digit, so "  42abc"
  // gives 42 and "abc" gives 0. A value beyond the int32 range clamps to 2147483647. Bools read as
  // 1 or 0, and a color reads as its decimal number.
  const Case cases[] = {
      {"negative int", [](VPropValue& v) { v.SetInt(-12); }, "-12", -12},
      {"bool true", [](VPropValue& v) { v.SetBool(true); }, "1", 1},
      {"bool false", [](VPropValue& v) { v.SetBool(false); }, "0", 0},
      {"color", [](VPropValue& v) { v.SetColor(16711680); }, "16711680", 16711680},
      {"string with blanks, digits and letters", [](VPropValue& v) { v.SetString("  42abc"); }, "  42abc", 42},
      {"string of letters", [](VPropValue& v) { v.SetString("abc"); }, "abc", 0},
      {"signed string", [](VPropValue& v) { v.SetText(" -7"); }, " -7", -7},
      {"combo digit", [](VPropValue& v) { v.SetCombo("7"); }, "7", 7},
      {"huge string clamps", [](VPropValue& v) { v.SetString("99999999999"); }, "99999999999", 2147483647},
      {"collection without items", [](VPropValue& v) { v.SetCollection(); }, "", 0},
  };
  for (const Case& c : cases) {
    VPropValue value;
    c.set(value);
    EXPECT_STREQ(value.ToString().c_str(), c.text) << c.label;
    EXPECT_EQ(value.ToInt(), c.number) << c.label;
  }
}

// Text and number are kept in separate fields. Each setter changes the kind and writes only its
// own field, so the "5" survives SetInt(3), and the 3 survives SetText("x").
TEST(PropValue, SettersKeepTheOtherFields) {
  VPropValue value;
  value.SetString("5");
  value.SetInt(3);
  EXPECT_STREQ(value.GetTextValue().c_str(), "5");
  value.SetText("x");
  EXPECT_EQ(value.GetNumber(), 3);
  EXPECT_EQ(value.GetKind(), VPropValue::kText);
}

TEST(PropValue, KindNamesAreExact) {
  const char* names[] = {"int", "bool", "string", "text", "combo", "color", "collection"};
  // Kinds 0 to 6 map to these names in order, in both directions. An unknown name or an
  // out-of-range kind falls back to string.
  for (int32_t kind = 0; kind < 7; ++kind) {
    EXPECT_STREQ(VPropValue::KindName(kind), names[kind]);
    EXPECT_EQ(VPropValue::KindFromName(names[kind]), kind);
  }
  EXPECT_EQ(VPropValue::KindFromName("Int"), VPropValue::kString) << "names are case-sensitive";
  EXPECT_EQ(VPropValue::KindFromName(""), VPropValue::kString);
  EXPECT_STREQ(VPropValue::KindName(7), "string");
  EXPECT_STREQ(VPropValue::KindName(-1), "string");
}

// Reading a missing name is not read-only. It appends an empty property at the end of the list.
// Name lookup is case-sensitive.
TEST(PropPaths, ReadingAMissingPropertyAddsItEmpty) {
  xobject<VControlBase> control = MakeControl("Box", "box");
  const int32_t before = control->GetPropCount();
  EXPECT_STREQ(control->GetPropString("Caption").c_str(), "");
  ASSERT_EQ(control->GetPropCount(), before + 1);
  EXPECT_STREQ(control->GetPropAt(before)->GetName().c_str(), "Caption");
  EXPECT_TRUE(control->HasProp("Caption"));
  EXPECT_FALSE(control->HasProp("caption"));
}

TEST(PropPaths, MissingNamesAreMadeInPlaceSoWritesAreKept) {
  xobject<VControlBase> control = CreateControl("Button", "button", false, true);
  // A path creates each missing level: an Events group holding an OnClick child. A second path
  // under Events reuses that group.
  control->SetPropString("Events/OnClick", "go()");
  ASSERT_EQ(control->GetPropCount(), 1);
  xobject<VControlProp> events = control->GetPropAt(0);
  EXPECT_STREQ(events->GetName().c_str(), "Events");
  ASSERT_EQ(events->GetChildCount(), 1);
  EXPECT_STREQ(events->GetChildAt(0)->GetName().c_str(), "OnClick");
  EXPECT_STREQ(control->GetPropString("Events/OnClick").c_str(), "go()");
  control->SetPropString("Events/OnLoad", "x");
  EXPECT_EQ(control->GetPropCount(), 1) << "a second path finds the same group";
  EXPECT_EQ(events->GetChildCount(), 2);
}

TEST(PropPaths, ThePathReadsTheChildValue) {
  xobject<VControlBase> control = MakeControl("Box", "box", {15, 0, 10, 10});
  // SetPosition stores the left edge as the Left child of the Position group, so the path reads it
  // back.
  EXPECT_EQ(control->GetPropInt("Position/Left"), 15);
}

TEST(PropPaths, TheFirstOfEqualNamesWins) {
  xobject<VControlBase> control = CreateControl("Box", "box", false, true);
  xobject<VControlProp> first(new VControlProp("Caption"));
  first->SetString("one");
  xobject<VControlProp> second(new VControlProp("Caption"));
  second->SetString("two");
  control->AppendProp(first.get());
  control->AppendProp(second.get());
  EXPECT_STREQ(control->GetPropString("Caption").c_str(), "one");
  // The write also lands on the first "Caption", so the second one keeps "two".
  control->SetPropString("Caption", "three");
  EXPECT_STREQ(second->GetString().c_str(), "two");
}

}  // namespace
