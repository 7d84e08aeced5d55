/*
 * Tests the .ui text format and CUIDoc's file input and output. Serialized controls write their
 * keys in byte order, then "@choices", then child properties, then an "@" block of child controls
 * only when there are children. Loading is checked for how property kinds read back, byte-exact
 * round trips, UTF-16 input, and merging of definitions. Failed loads must leave the open form,
 * path and undo history untouched. Saves are checked for missing forms, unwritable targets, short
 * writes and excessive nesting.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/support/test_files.h"
#include "model_fixtures.h"
#include "platform/codepage.h"
#include "studio/model/estring.h"
#include "studio/model/ui_format.h"

namespace {

// Serializes one control to text so its exact layout can be compared.
std::string SavedText(const xobject<VControlBase>& control) { return control->Save()->ToText().c_str(); }

// Returns the message of the EString that Load throws, or an empty string when loading succeeds.
std::string ErrorOf(CUIDoc& doc, const std::string& path) {
  try {
    doc.Load(path.c_str());
  } catch (const EString& error) {
    return error.GetMessage().c_str();
  }
  return "";
}

TEST(UiFormat, ControlAndPropertyBodies) {
  // The output shows that the third argument sets iscontainer and the fourth sets designable.
  xobject<VControlBase> form = CreateControl("Form", "form", true, false);
  EXPECT_EQ(SavedText(form), "Form\n{\ndesignable:0\ndrawstyle:form\niscontainer:1\n}\n") << "no \"@\" without children";
  xobject<VControlBase> child = CreateControl("Label", "label", false, true);
  form->AddChild(child);
  xobject<VControlProp> align(new VControlProp("Align"));
  align->SetCombo("left");
  align->SetCanEdit(false);
  align->SetDisplayName("对齐");
  align->GetChoices()["left"] = "Left";
  align->AppendChild(new VControlProp("Sub"));
  form->AppendProp(align.get());
  EXPECT_EQ(SavedText(form),
            "Form\n{\ndesignable:0\ndrawstyle:form\niscontainer:1\n"
            "Align\n{\nCanEdit:0\nValue:left\nValueType:combo\ndesc:\"\"\ndisplayname:对齐\n"
            "@choices\n{\nleft:Left\n}\n"
            "Sub\n{\nValue:\"\"\nValueType:string\ndesc:\"\"\ndisplayname:\"\"\n}\n}\n"
            "@\n{\nLabel\n{\ndesignable:1\ndrawstyle:label\niscontainer:0\n}\n}\n}\n");
}

// Kind rules: a combo can be edited only when CanEdit is 1, while other kinds stay editable even
// with CanEdit:0. A bool is true only for exactly 1. An int keeps its leading number, so "-5x"
// reads as -5 and words read as 0. An unrecognised ValueType such as "Int" becomes a string, yet
// GetInt still parses 3 from its text.
TEST(UiFormat, PropertyValuesReadBackByKind) {
  struct Case {
    const char* label;
    const char* body;
    int32_t kind;
    int32_t number;
    bool canEdit;
  };
  const Case cases[] = {
      {"combo CanEdit 0", "p { ValueType:combo Value:a CanEdit:0 }", VPropValue::kCombo, 0, false},
      {"combo without CanEdit", "p { ValueType:combo Value:a }", VPropValue::kCombo, 0, false},
      {"combo CanEdit 1", "p { ValueType:combo Value:a CanEdit:1 }", VPropValue::kCombo, 0, true},
      {"other kinds keep CanEdit", "p { ValueType:string Value:a CanEdit:0 }", VPropValue::kString, 0, true},
      {"bool only from exactly 1", "p { ValueType:bool Value:2 }", VPropValue::kBool, 0, true},
      {"bool 1", "p { ValueType:bool Value:1 }", VPropValue::kBool, 1, true},
      {"int", "p { ValueType:int Value:-5x }", VPropValue::kInt, -5, true},
      {"int from words", "p { ValueType:int Value:abc }", VPropValue::kInt, 0, true},
      {"color", "p { ValueType:color Value:255 }", VPropValue::kColor, 255, true},
      {"collection drops its text", "p { ValueType:collection Value:\"a,b\" }", VPropValue::kCollection, 0, true},
      {"unknown kind is a string", "p { ValueType:Int Value:3 }", VPropValue::kString, 3, true},
  };
  for (const Case& c : cases) {
    SConfig config;
    config.Parse(c.body);
    VControlProp prop;
    prop.Load(*config.GetRoot());
    EXPECT_EQ(prop.Value().GetKind(), c.kind) << c.label;
    EXPECT_EQ(prop.GetInt(), c.number) << c.label;
    EXPECT_EQ(prop.CanEdit(), c.canEdit) << c.label;
  }
}

// Loading replaces both the old choices and the old children. The "@choices" body fills the map
// and is not counted as a child property.
TEST(UiFormat, ChoicesAreReplacedOnlyByAChoicesBody) {
  SConfig config;
  config.Parse("p { ValueType:combo @choices { a:A } x { ValueType:int Value:4 } }");
  VControlProp prop;
  prop.GetChoices()["old"] = "gone";
  prop.AppendChild(new VControlProp("old child"));
  prop.Load(*config.GetRoot());
  ASSERT_EQ(prop.GetChoices().size(), 1u);
  EXPECT_STREQ(prop.GetChoices().at("a").c_str(), "A");
  ASSERT_EQ(prop.GetChildCount(), 1) << "children are replaced; @choices is not a child";
  EXPECT_EQ(prop.GetChildAt(0)->GetInt(), 4);
}

TEST(UiFile, TheSampleRoundTripsByteForByte) {
  const std::string original = ReadWholeFile(SamplePath("studio/sample.ui"));
  ASSERT_FALSE(original.empty());
  CUIDoc doc(SampleDefinitions());
  doc.Load(SamplePath("studio/sample.ui").c_str());
  ASSERT_TRUE(doc.GetForm());
  TempFolder folder;
  // Marks the document as modified so the check can show that a successful save clears the flag.
  doc.SetModified(true);
  doc.Save((folder / "copy.ui").c_str());
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(ReadWholeFile(folder / "copy.ui"), original);
}

TEST(UiFile, Utf16LoadsLikeItsAnsiForm) {
  const std::string ansi = "Form { designable:1 drawstyle:form iscontainer:1 Caption { Value:\"标题 一\" } }";
  const std::u16string wide = platform::AnsiToWide(ansi);
  // Builds UTF-16LE text: the FF FE byte-order mark, then each code unit with its low byte first.
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : wide) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  TempFolder folder;
  WriteWholeFile(folder / "wide.ui", bytes);
  CUIDoc doc;
  doc.Load((folder / "wide.ui").c_str());
  ASSERT_TRUE(doc.GetForm());
  EXPECT_STREQ(doc.GetForm()->GetPropString("Caption").c_str(), "标题 一");
  EXPECT_STREQ(doc.GetPath().c_str(), (folder / "wide.ui").c_str());
}

TEST(UiFile, BadFilesFailNamingFileAndLineAndKeepTheOpenDocument) {
  TempFolder folder;
  const std::string good = folder / "good.ui";
  WriteWholeFile(good, "Form\n{\ndrawstyle:form\n}\n");
  WriteWholeFile(folder / "damaged.ui", "Form\n{\ndrawstyle:form\nCaption\n{\nValue x\n}\n");
  WriteWholeFile(folder / "label.ui", "Label\n{\n}\n");
  // A UTF-8 byte-order mark is not skipped, so the first node is not read as Form.
  WriteWholeFile(folder / "bom.ui", "\xEF\xBB\xBF" "Form\n{\n}\n");
  // Only the form is kept, so a save would drop whatever follows it.
  WriteWholeFile(folder / "two-forms.ui", "Form\n{\ndrawstyle:form\n}\n# the next one\nForm\n{\n}\n");
  WriteWholeFile(folder / "block-after.ui", "Form { drawstyle:form }\n\nnotes { text:kept }\n");
  struct Case {
    const char* label;
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {"missing", folder / "none.ui", folder / "none.ui" + ": 无法读取文件"},
      {"a folder", folder.path(), folder.path() + ": 无法读取文件"},
      {"damaged", folder / "damaged.ui", folder / "damaged.ui" + "(6): 文件内容有误，无法继续读取"},
      {"not a form", folder / "label.ui", folder / "label.ui" + "(1): 第一个节点不是Form"},
      {"UTF-8 byte-order mark", folder / "bom.ui", folder / "bom.ui" + "(1): 第一个节点不是Form"},
      {"a second form", folder / "two-forms.ui", folder / "two-forms.ui" + "(6): Form之后还有其他节点"},
      {"a block after the form", folder / "block-after.ui", folder / "block-after.ui" + "(3): Form之后还有其他节点"},
  };
  for (const Case& c : cases) {
    CUIDoc doc;
    doc.Load(good.c_str());
    xobject<VControlBase> form = doc.GetForm();
    doc.GetUndoMgr()->AddUndo(new UndoData(UndoData::kAdded));
    EXPECT_EQ(ErrorOf(doc, c.path), c.message) << c.label;
    EXPECT_EQ(doc.GetForm().get(), form.get()) << c.label;
    EXPECT_STREQ(doc.GetPath().c_str(), good.c_str()) << c.label;
    EXPECT_EQ(doc.GetUndoMgr()->GetUndoCount(), 1) << c.label;
  }
}

// An empty file loads without error but clears the form. It still takes the new path and empties
// the undo history.
TEST(UiFile, AnEmptyFileIsAnEmptyDocument) {
  TempFolder folder;
  WriteWholeFile(folder / "empty.ui", "");
  WriteWholeFile(folder / "form.ui", "Form { drawstyle:form }");
  CUIDoc doc;
  doc.Load((folder / "form.ui").c_str());
  doc.GetUndoMgr()->AddUndo(new UndoData(UndoData::kAdded));
  doc.Load((folder / "empty.ui").c_str());
  EXPECT_FALSE(doc.GetForm());
  EXPECT_STREQ(doc.GetPath().c_str(), (folder / "empty.ui").c_str());
  EXPECT_EQ(doc.GetUndoMgr()->GetUndoCount(), 0) << "loading empties the history";
}

// The definitions add properties the file lacks, such as ButtonType and the default width of 80.
// The property stored in the file stays first, and the added properties are written on the next
// save.
TEST(UiFile, LoadingAddsWhatTheDefinitionsDeclare) {
  TempFolder folder;
  WriteWholeFile(folder / "old.ui", "Form { drawstyle:form @ { Button { drawstyle:button Caption { Value:Go } } } }");
  CUIDoc doc(SampleDefinitions());
  doc.Load((folder / "old.ui").c_str());
  xobject<VControlBase> button = doc.GetForm()->GetChildAt(0);
  EXPECT_STREQ(button->GetPropAt(0)->GetName().c_str(), "Caption");
  EXPECT_STREQ(button->GetPropString("Caption").c_str(), "Go");
  EXPECT_EQ(button->GetPosition().width, 80) << "the definition's default";
  EXPECT_TRUE(button->HasProp("ButtonType"));
  doc.Save((folder / "new.ui").c_str());
  EXPECT_NE(ReadWholeFile(folder / "new.ui").find("ButtonType"), std::string::npos);
}

TEST(UiFile, PropertyNamesOfAnyBytesReadBackWithTheControlsAfterThem) {
  std::string allBytes;
  for (int b = 1; b <= 0xFF; ++b) allBytes += static_cast<char>(b);
  // Names containing quotes, backslashes, braces, colons, a leading '#', spaces, multi-byte
  // sequences and every byte from 1 to 255 must survive a save and load. The label added after
  // them must still be read as the form's only child.
  const std::vector<std::string> names = {"My Prop", "k y\\", "k\"y", "{x}", "a:b", "#1", "\x95\x5C", "\x95\x5C \x81\x7D",
                                          "\x81\x7D", allBytes};
  xobject<VControlBase> form = CreateControl("Form", "form", true, false);
  for (const std::string& name : names) {
    xobject<VControlProp> prop(new VControlProp(name.c_str()));
    prop->SetText(("value of " + name).c_str());
    form->AppendProp(prop.get());
  }
  AddControl(form, "Label", "label", {1, 2, 3, 4}, "after");
  CUIDoc doc;
  doc.SetForm(form);
  TempFolder folder;
  doc.Save((folder / "names.ui").c_str());

  CUIDoc back;
  back.Load((folder / "names.ui").c_str());
  ASSERT_TRUE(back.GetForm());
  for (const std::string& name : names) {
    const VControlProp* prop = back.GetForm()->FindProp(name.c_str());
    ASSERT_NE(prop, nullptr) << name;
    EXPECT_EQ(std::string(prop->GetString().c_str()), "value of " + name);
  }
  ASSERT_EQ(back.GetForm()->GetChildCount(), 1) << "the controls after the properties";
  EXPECT_STREQ(back.GetForm()->GetChildAt(0)->GetName().c_str(), "after");
}

// Covers three outcomes: a save without a form fails, a save into missing folders creates them,
// and a save over a folder fails.
TEST(UiFile, SavingMakesFoldersAndReportsFailures) {
  TempFolder folder;
  CUIDoc doc;
  try {
    doc.Save((folder / "x.ui").c_str());
    FAIL() << "saved without a form";
  } catch (const EString& error) {
    EXPECT_STREQ(error.GetMessage().c_str(), "保存文件失败：缺少Form");
  }
  doc.SetForm(CreateControl("Form", "form", true, false));
  doc.SetModified(true);
  // A backslash in the path is treated as a folder separator, so the file lands at a/b/c.ui.
  const std::string deep = folder / "a/b\\c.ui";
  doc.Save(deep.c_str());
  EXPECT_FALSE(ReadWholeFile(folder / "a/b/c.ui").empty()) << "folders made and \"\\\" taken as \"/\"";

  try {
    doc.SetModified(true);
    doc.Save(folder.path().c_str());
    FAIL() << "saved over a folder";
  } catch (const EString& error) {
    EXPECT_STREQ(error.GetMessage().c_str(), "保存时出错：无法创建文件!");
  }
  // The flag was set just before the failing save, so it staying true shows that the failure did
  // not clear it.
  EXPECT_TRUE(doc.IsModified()) << "a failed save leaves the flag";
}

TEST(UiFile, AShortWriteFailsAndLeavesTheOldFile) {
  TempFolder folder;
  const std::string path = folder / "kept.ui";
  WriteWholeFile(path, "old");
  CUIDoc doc;
  doc.SetForm(CreateControl("Form", "form", true, false));
  // A file-size limit cuts the write short, whoever runs the test.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // Ignores SIGXFSZ, so going over the limit makes the write fail rather than ending the test
  // process.
  signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // A 10-byte limit is too small for the saved form, so the save cannot finish and must throw.
  small.rlim_cur = 10;
  setrlimit(RLIMIT_FSIZE, &small);
  EXPECT_THROW(doc.Save(path.c_str()), EString);
  // Restores the original limit before the file checks, which need to read and list the folder.
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(ReadWholeFile(path), "old");
  // The folder holds only kept.ui afterwards, so no partial or temporary file is left next to it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "no temporary file is left";
}

TEST(UiFile, NestingIsBounded) {
  std::string text;
  // Builds kMaxUiNesting + 1 nested Box levels inside the form, one more than the limit. The error
  // names the file given to LoadFromText, and the document is left with no form.
  for (int i = 0; i < kMaxUiNesting + 1; ++i) text += "Box { @ { ";
  for (int i = 0; i < kMaxUiNesting + 1; ++i) text += "} } ";
  text = "Form { @ { " + text + "} }";
  CUIDoc doc;
  try {
    doc.LoadFromText(text.c_str(), "deep.ui");
    ADD_FAILURE() << "a tree nested too deep was read";
  } catch (const EString& error) {
    EXPECT_STREQ(error.GetMessage().c_str(), "deep.ui: 控件或属性嵌套超过1000层");
  }
  EXPECT_FALSE(doc.GetForm());

  std::string props;
  // Nesting properties inside properties to the same depth is rejected as well.
  for (int i = 0; i < kMaxUiNesting + 1; ++i) props += "p { ";
  for (int i = 0; i < kMaxUiNesting + 1; ++i) props += "} ";
  EXPECT_THROW(doc.LoadFromText(("Form { " + props + "}").c_str()), EString);
}

}  // namespace
