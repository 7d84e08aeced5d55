/*
 * Tests how control and property definitions written in the config text format become controls,
 * properties and a searchable set of definitions. Each test parses text with Definition and passes
 * the root body to CreateControlFromDefinition, LoadPropDefinition or a ControlDefinitions set.
 * The cases fix several rules: flags match only exact text, the type word decides the property
 * kind, defaults are parsed by kind, and combo choices fill in empty texts. They also cover
 * syncing an existing control against its definition, the depth bound on nested properties, the
 * order in which a folder is read, and what the bundled sample definitions must hold.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_folder.h"
#include "tests/support/test_files.h"
#include "model_fixtures.h"
#include "studio/model/ui_format.h"

namespace {

// Parses the text and expects a stop line of 0, so a text the parser stopped on fails here with
// the text shown. The root body is returned either way, so the test can carry on.
xobject<SConfig::SBody> Definition(const char* text) {
  SConfig config;
  config.Parse(text);
  EXPECT_EQ(config.GetStopLine(), 0) << text;
  return config.GetRoot();
}

// Flags are true only for the exact text "1": iscontainer:1 makes a container, while
// designable:yes leaves the control not designable. Drawstyle box yields a VControlBox whose type
// is the "type" attribute, and a control made straight from a definition starts with no parent and
// no children.
TEST(Definitions, FlagsAreOnlyTheExactOne) {
  xobject<VControlBase> yes = CreateControlFromDefinition(
      *Definition("c { type:Box drawstyle:box iscontainer:1 designable:yes }"));
  EXPECT_TRUE(yes->IsContainer());
  EXPECT_FALSE(yes->IsDesignable()) << "\"yes\" is not \"1\"";
  EXPECT_EQ(typeid(*yes), typeid(VControlBox));
  EXPECT_STREQ(yes->GetType().c_str(), "Box");
  EXPECT_FALSE(yes->GetParent());
  EXPECT_EQ(yes->GetChildCount(), 0);
}

TEST(Definitions, PropertyKindsAndDefaults) {
  struct Case {
    const char* label;
    const char* body;
    int32_t kind;
    const char* text;
  };
  // The type word is case sensitive. "Int" and a missing type both fall through to a collection
  // with empty text. An int reads only its leading digits ("12px" gives "12") and defaults to "0".
  // A bool is "1" for a nonzero number such as 2, but "true" is not a number and gives "0".
  const Case cases[] = {
      {"int reads leading digits", "p { name:a type:int default:12px }", VPropValue::kInt, "12"},
      {"int without default", "p { name:a type:int }", VPropValue::kInt, "0"},
      {"bool from a number", "p { name:a type:bool default:2 }", VPropValue::kBool, "1"},
      {"bool from a word", "p { name:a type:bool default:true }", VPropValue::kBool, "0"},
      {"string", "p { name:a type:string default:\"x y\" }", VPropValue::kString, "x y"},
      {"text", "p { name:a type:text default:t }", VPropValue::kText, "t"},
      {"color", "p { name:a type:color default:255 }", VPropValue::kColor, "255"},
      {"combo", "p { name:a type:combo default:left }", VPropValue::kCombo, "left"},
      {"capital Int is a collection", "p { name:a type:Int default:3 }", VPropValue::kCollection, ""},
      {"no type is a collection", "p { name:a default:3 }", VPropValue::kCollection, ""},
  };
  // Each case checks the kind, the string form of the default, and that the name is carried over.
  for (const Case& c : cases) {
    xobject<VControlProp> prop = LoadPropDefinition(*Definition(c.body));
    EXPECT_EQ(prop->Value().GetKind(), c.kind) << c.label;
    EXPECT_STREQ(prop->GetString().c_str(), c.text) << c.label;
    EXPECT_STREQ(prop->GetName().c_str(), "a") << c.label;
  }
}

// Once a property has a props block it is a collection. Its own type:int and default:5 are not
// applied, so GetInt reads 0. Displayname and desc are still read, and the child Left takes its
// default of 3.
TEST(Definitions, ChildPropertiesMakeACollectionAndTypeIsNotRead) {
  xobject<VControlProp> prop = LoadPropDefinition(*Definition(
      "p { name:Position displayname:\"Where\" desc:d type:int default:5 props { x { name:Left type:int default:3 } } }"));
  EXPECT_EQ(prop->Value().GetKind(), VPropValue::kCollection);
  EXPECT_EQ(prop->GetInt(), 0);
  EXPECT_STREQ(prop->GetDisplayName().c_str(), "Where");
  EXPECT_STREQ(prop->GetDesc().c_str(), "d");
  ASSERT_EQ(prop->GetChildCount(), 1);
  EXPECT_EQ(prop->GetChildAt(0)->GetInt(), 3);
}

// Choices map each key to its shown text, and an empty text is replaced by the key. Editing is
// turned off only for a combo whose canedit is exactly "0": "00", and an int with canedit:0, both
// stay editable.
TEST(Definitions, ComboChoicesAndCanEdit) {
  xobject<VControlProp> prop = LoadPropDefinition(
      *Definition("p { name:Align type:combo canedit:0 choices { left:\"\" right:Right } }"));
  EXPECT_FALSE(prop->CanEdit());
  ASSERT_EQ(prop->GetChoices().size(), 2u);
  EXPECT_STREQ(prop->GetChoices().at("left").c_str(), "left") << "an empty text stands for the key";
  EXPECT_STREQ(prop->GetChoices().at("right").c_str(), "Right");
  EXPECT_TRUE(LoadPropDefinition(*Definition("p { type:combo canedit:00 }"))->CanEdit());
  EXPECT_TRUE(LoadPropDefinition(*Definition("p { type:int canedit:0 }"))->CanEdit());
}

// Sync keeps each existing property in place with its kind and value, so Caption stays int 42
// although the definition says string Hi. A property the definition lacks (Extra) is kept. A
// missing one (ForeColor) is appended after the existing ones with its default. Inside a
// collection, the missing Top is appended with 2 while Left keeps 9, giving the order Caption,
// Position, Extra, ForeColor.
TEST(Definitions, SyncAppendsWhatIsMissingAndKeepsValues) {
  xobject<ControlDefinitions> definitions(new ControlDefinitions);
  definitions->AddDefinition(Definition(
      "c { type:Label drawstyle:label props {"
      " p { name:Caption type:string default:Hi }"
      " p { name:Position props { x { name:Left type:int default:1 } y { name:Top type:int default:2 } } }"
      " p { name:ForeColor type:color default:7 } } }"));
  // The document's Caption is an int and its Position lacks Top; it also has a property of its own.
  xobject<VControlBase> label = CreateControl("Label", "label", false, true);
  label->SetPropInt("Caption", 42);
  label->SetPropInt("Position/Left", 9);
  label->SetPropString("Extra", "kept");
  label->SyncWithDefinition(*definitions);

  ASSERT_EQ(label->GetPropCount(), 4);
  EXPECT_STREQ(label->GetPropAt(0)->GetName().c_str(), "Caption");
  EXPECT_EQ(label->GetPropAt(0)->Value().GetKind(), VPropValue::kInt) << "the kind is not changed";
  EXPECT_EQ(label->GetPropAt(0)->GetInt(), 42);
  EXPECT_STREQ(label->GetPropAt(2)->GetName().c_str(), "Extra");
  EXPECT_STREQ(label->GetPropAt(3)->GetName().c_str(), "ForeColor") << "appended after the existing ones";
  EXPECT_EQ(label->GetPropAt(3)->GetInt(), 7);
  xobject<VControlProp> position = label->GetPropAt(1);
  ASSERT_EQ(position->GetChildCount(), 2);
  EXPECT_EQ(position->GetChildAt(0)->GetInt(), 9);
  EXPECT_STREQ(position->GetChildAt(1)->GetName().c_str(), "Top");
  EXPECT_EQ(position->GetChildAt(1)->GetInt(), 2);

  // A control whose type has no definition keeps its properties untouched.
  xobject<VControlBase> unknown = CreateControl("Nothing", "label", false, true);
  unknown->SetPropString("Only", "1");
  unknown->SyncWithDefinition(*definitions);
  EXPECT_EQ(unknown->GetPropCount(), 1) << "without a definition nothing changes";
}

// Builds 100000 nested property levels. Loading must cut the tree just under kMaxUiNesting,
// between kMaxUiNesting-9 and kMaxUiNesting-1, instead of following every level.
TEST(Definitions, NestingIsBoundedAsInDocuments) {
  std::string text = "c { type:Deep drawstyle:box props { ";
  const int levels = 100000;
  for (int i = 0; i < levels; ++i) text += "p { name:n props { ";
  for (int i = 0; i < levels; ++i) text += "} } ";
  text += "} }";
  xobject<VControlBase> control = CreateControlFromDefinition(*Definition(text.c_str()));
  int depth = 0;
  // Counts levels along the first-child chain until a property has no children.
  for (xobject<VControlProp> prop = control->GetPropAt(0); prop->GetChildCount() > 0; prop = prop->GetChildAt(0)) {
    ++depth;
  }
  EXPECT_LT(depth, kMaxUiNesting);
  EXPECT_GT(depth, kMaxUiNesting - 10);
  // Bringing a control in line with such a definition walks the same bounded tree.
  xobject<ControlDefinitions> definitions(new ControlDefinitions);
  definitions->AddDefinition(Definition(text.c_str()));
  xobject<VControlBase> plain = CreateControl("Deep", "box", false, true);
  plain->SyncWithDefinition(*definitions);
  // Syncing an empty control against the deep definition must finish and add only the single top
  // property.
  EXPECT_EQ(plain->GetPropCount(), 1);
}

// Only regular files ending in .ctld and not starting with a dot are read. A directory named
// dir.ctld, c.txt and .hidden.ctld are skipped, and a file holding only a comment adds nothing.
// Files are taken in byte order, so "B.ctld" (an uppercase byte) comes before "a.ctld" and
// "b.ctld", and each file gives only its first body, for three in all. FindDefinition returns the
// first body whose type matches exactly, case included.
TEST(Definitions, FolderIsReadInByteOrderSkippingHiddenAndOtherFiles) {
  TempFolder folder;
  WriteWholeFile(folder / "b.ctld", "d { type:T name:b }");
  WriteWholeFile(folder / "B.ctld", "d { type:T name:B }");
  WriteWholeFile(folder / "a.ctld", "d { type:U name:a } e { type:V }");
  WriteWholeFile(folder / ".hidden.ctld", "d { type:T name:hidden }");
  WriteWholeFile(folder / "c.txt", "d { type:T name:c }");
  WriteWholeFile(folder / "empty.ctld", "# nothing");
  std::filesystem::create_directory(folder / "dir.ctld");
  xobject<ControlDefinitions> definitions(new ControlDefinitions);
  definitions->LoadFolder(folder.path().c_str());
  ASSERT_EQ(definitions->GetCount(), 3);
  EXPECT_STREQ(definitions->GetAt(0)->GetAttr("name").c_str(), "B");
  EXPECT_STREQ(definitions->FindDefinition("T")->GetAttr("name").c_str(), "B") << "the first in path order";
  EXPECT_TRUE(definitions->FindDefinition("U"));
  EXPECT_FALSE(definitions->FindDefinition("V")) << "only a file's first body";
  EXPECT_FALSE(definitions->FindDefinition("t"));
  EXPECT_FALSE(definitions->FindDefinition(""));

  // A folder that does not exist leaves the set empty rather than failing.
  xobject<ControlDefinitions> none(new ControlDefinitions);
  none->LoadFolder((folder / "missing").c_str());
  EXPECT_EQ(none->GetCount(), 0);
}

// Each drawstyle keyword must appear in at least one sample. Every sample needs a displayname and
// a cat and must yield a control with a Name property.
TEST(Definitions, TheSampleDefinitionsCoverEveryKeyword) {
  xobject<ControlDefinitions> definitions = SampleDefinitions();
  const char* keywords[] = {"form", "box", "button", "checkbox", "combo", "edit", "image", "label", "link",
                            "table", "row", "cell", "submitarea", "javascript", "vyrkel", "layout",
                            "layoutrow", "layoutcolumn", "segment", "html", "menu", "menuitem", "grid",
                            "gridcolumn", "usercontrol", "userholder", "formarea", "formfields", "style",
                            "stylegroup", "tab"};
  for (const char* keyword : keywords) {
    bool found = false;
    for (int32_t i = 0; i < definitions->GetCount(); ++i) {
      if (definitions->GetAt(i)->GetAttr("drawstyle") == keyword) found = true;
    }
    EXPECT_TRUE(found) << keyword;
  }
  for (int32_t i = 0; i < definitions->GetCount(); ++i) {
    xobject<SConfig::SBody> body = definitions->GetAt(i);
    xobject<VControlBase> control = CreateControlFromDefinition(*body);
    EXPECT_FALSE(body->GetAttr("displayname").empty()) << body->GetAttr("type").c_str();
    EXPECT_FALSE(body->GetAttr("cat").empty()) << body->GetAttr("type").c_str();
    EXPECT_TRUE(control->HasProp("Name")) << body->GetAttr("type").c_str();
  }
  // The Button sample fixes a read-only ButtonType, a width of 80 and an Events/OnClick path that
  // resolves to the child named OnClick. The Cell sample is a container but not designable, and it
  // carries the span properties.
  xobject<VControlBase> button = CreateControlFromDefinition(*definitions->FindDefinition("Button"));
  EXPECT_FALSE(button->GetProp("ButtonType")->CanEdit());
  EXPECT_EQ(button->GetPosition().width, 80);
  EXPECT_STREQ(button->GetProp("Events/OnClick")->GetName().c_str(), "OnClick");
  xobject<VControlBase> cell = CreateControlFromDefinition(*definitions->FindDefinition("Cell"));
  EXPECT_TRUE(cell->IsContainer());
  EXPECT_FALSE(cell->IsDesignable());
  EXPECT_TRUE(cell->HasProp("RowSpan") && cell->HasProp("ColSpan") && cell->HasProp("Spaned"));
}

}  // namespace
