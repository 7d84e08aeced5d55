// VyStudio left as a user leaves it: the program runs as a process of its own on the display,
// its local server started from the toolbar or not, forms open or only a new document, then
// Ctrl+Q, File > Exit or the window's close button. It must end with status 0 and, in the
// sanitizer build, without a report: the exit used to call into a library already finalised.
// A start that fails (a damaged form named on the command line, after forms that opened) ends
// the same clean way. An exit cancelled at any of its questions keeps every document and edit,
// and a document closed or an exit begun while the mouse button is held in a design view ends
// that drag or band first, unapplied.
#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>
#include <wx/filename.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "real_input.h"
#include "shell_fixture.h"
#include "studio/shell/command_table.h"
#include "studio/shell/design_window.h"
#include "studio/shell/studio_doc.h"
#include "studio_process.h"
#include "tests/support/loopback_client.h"
#include "x_windows.h"

namespace {

// How the studio is left; Ctrl+W closes only the document shown.
enum class ExitBy { kCtrlQ, kFileExit, kCloseButton, kAnswerStartError, kCtrlW };

// Forms that open, in the order they are named.
const char* const kGoodForms[] = {"login.ui", "table.ui"};

struct ExitCase {
  const char* name;
  bool startServer;
  // How many good forms are named, before the damaged one when there is one.
  int forms;
  bool damaged;
  ExitBy exitBy;
};

void PrintTo(const ExitCase& exitCase, std::ostream* out) { *out << exitCase.name; }

// Polls of 10 ms: a sanitizer build on a loaded machine takes its time to start.
constexpr int kPolls = 6000;

bool PollUntil(const std::function<bool()>& done, int polls = kPolls) {
  for (int i = 0; i < polls; ++i) {
    if (done()) return true;
    usleep(10000);
  }
  return done();
}

bool Accepts(int port) { return http_test::LoopbackClient(port, 1000).connected(); }

void ExpectNoReport(const std::string& err) {
  for (const char* report : {"runtime error:", "AddressSanitizer", "LeakSanitizer"}) {
    EXPECT_EQ(err.find(report), std::string::npos) << err;
  }
}

class StudioProcessTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(input.Ready() && windows.Ready()) << "no X display with XTEST";
    // The program beside the libraries, the controls and a server configuration of its own.
    WriteServerConfig();
  }

  // Where the server's start button lies from the main window's corner, measured on the same
  // studio in this process: the child's window has the same layout.
  wxPoint StartButtonOffset() {
    if (!Start()) return wxDefaultPosition;
    wxPoint offset = wxDefaultPosition;
    auto* build = dynamic_cast<wxAuiToolBar*>(Frame().GetAuiManager().GetPane("Build").window);
    if (build) {
      const wxRect tool = build->GetToolRect(WindowIdOf(cmd::kStartServer));
      if (!tool.IsEmpty()) offset = build->ClientToScreen(Centre(tool)) - Frame().GetScreenPosition();
    }
    Stop();
    return offset;
  }

  // The child's main window once it is shown; 0 when the child ended first or never showed it.
  unsigned long MainWindow(StudioProcess& studio) {
    unsigned long window = 0;
    PollUntil([&] {
      window = windows.MainWindowOf(studio.pid());
      return window != 0 || !studio.Running();
    });
    return studio.Running() ? window : 0;
  }

  // A window of the child's besides the main one, as tall as a menu of many items: a tooltip
  // of the toolbar may come and go meanwhile.
  bool MenuShown(pid_t pid, unsigned long mainWindow) {
    for (unsigned long shown : windows.ShownWindowsOf(pid)) {
      if (shown != mainWindow && windows.ScreenRect(shown).height >= 100) return true;
    }
    return false;
  }

  void Leave(StudioProcess& studio, unsigned long window, ExitBy exitBy) {
    windows.Focus(window);
    switch (exitBy) {
      case ExitBy::kCtrlQ:
        input.Key('q', true);
        break;
      case ExitBy::kCtrlW:
        input.Key('w', true);
        break;
      case ExitBy::kFileExit: {
        // F10 opens the first menu, "文件"; Up from there comes to its last item, Exit.
        input.Key(keysym::kF10);
        ASSERT_TRUE(PollUntil([&] { return MenuShown(studio.pid(), window); })) << "the File menu did not open";
        input.Key(keysym::kUp);
        input.Key(keysym::kReturn);
        break;
      }
      case ExitBy::kCloseButton:
        windows.AskToClose(window);
        break;
      case ExitBy::kAnswerStartError:
        // The only window is the error's message box; Return answers OK.
        input.Key(keysym::kReturn);
        break;
    }
  }

  // Answers the question the studio shows with the answer's key; true once the question went.
  bool Answer(StudioProcess& studio, int answer) {
    unsigned long dialog = 0;
    PollUntil([&] { return (dialog = windows.DialogOf(studio.pid())) != 0 || !studio.Running(); });
    if (!dialog) return false;
    windows.Focus(dialog);
    if (answer == wxYES) input.Key(keysym::kReturn);
    if (answer == wxNO) input.KeyWith(keysym::kAlt, 'n');
    if (answer == wxCANCEL) input.Key(keysym::kEscape);
    return PollUntil([&] {
      const std::vector<unsigned long> shown = windows.ShownWindowsOf(studio.pid());
      return std::find(shown.begin(), shown.end(), dialog) == shown.end();
    });
  }

  XInput input;
  XWindows windows;
};

class StudioExitTest : public StudioProcessTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(StudioExitTest, ExitsCleanly) {
  const ExitCase& test = GetParam();
  wxPoint startButton = wxDefaultPosition;
  if (test.startServer) {
    startButton = StartButtonOffset();
    ASSERT_NE(startButton, wxDefaultPosition) << "no start button on the toolbar";
  }
  std::vector<std::string> args;
  for (int i = 0; i < test.forms; ++i) args.push_back(CopySample(kGoodForms[i]));
  if (test.damaged) {
    args.push_back(work / "damaged.ui");
    WriteWholeFile(args.back(), "Form { Name:\"x\" ");
  }

  StudioProcess studio(ProgramFolder() + "vystudio", args);
  ASSERT_GT(studio.pid(), 0);
  const unsigned long window = MainWindow(studio);
  ASSERT_NE(window, 0u) << studio.err();
  if (test.startServer) {
    const XWindows::Rect corner = windows.ScreenRect(window);
    input.Click(wxPoint(corner.x + startButton.x, corner.y + startButton.y));
    ASSERT_TRUE(PollUntil([&] { return Accepts(port) || !studio.Running(); }) && studio.Running())
        << "the local server did not start\n" << studio.err();
  }

  Leave(studio, window, test.exitBy);
  const int status = studio.Wait();
  const std::string err = studio.err();
  // A start that failed ends as the toolkit ends it then, with -1.
  EXPECT_EQ(status, test.damaged ? 255 : 0) << err;
  ExpectNoReport(err);
  if (test.startServer) {
    EXPECT_FALSE(Accepts(port)) << "the server outlived the studio";
  }
}

const ExitCase kExitCases[] = {
    {"CtrlQWithTheServerStarted", true, 0, false, ExitBy::kCtrlQ},
    {"CtrlQWithoutTheServer", false, 0, false, ExitBy::kCtrlQ},
    {"CtrlQWithAFormOpenAndTheServerStarted", true, 1, false, ExitBy::kCtrlQ},
    {"FileExitWithAFormOpenAndTheServerStarted", true, 1, false, ExitBy::kFileExit},
    {"FileExitWithoutTheServer", false, 0, false, ExitBy::kFileExit},
    {"CloseButtonWithTheServerStarted", true, 0, false, ExitBy::kCloseButton},
    {"CloseButtonWithAFormOpenWithoutTheServer", false, 1, false, ExitBy::kCloseButton},
    {"StartErrorAnswered", false, 0, true, ExitBy::kAnswerStartError},
    // The forms that opened first leave their windows in the frame the failed start must close.
    {"StartErrorAfterAFormAnswered", false, 1, true, ExitBy::kAnswerStartError},
    {"StartErrorAfterTwoFormsAnswered", false, 2, true, ExitBy::kAnswerStartError},
};

INSTANTIATE_TEST_SUITE_P(ExitPaths, StudioExitTest, ::testing::ValuesIn(kExitCases),
                         [](const ::testing::TestParamInfo<ExitCase>& info) { return info.param.name; });

struct CancelCase {
  const char* name;
  int documents;
  ExitBy exitBy;
  // The answers given, in the order asked; the last is Cancel.
  std::vector<int> answers;
};

void PrintTo(const CancelCase& cancelCase, std::ostream* out) { *out << cancelCase.name; }

// Documents open in the studio as its own process, each given an edit by real input.
class EditedDocumentsTest : public StudioProcessTest {
 protected:
  struct Places {
    std::vector<wxPoint> tabs;
    wxPoint control = wxDefaultPosition;
    // Another control of the form.
    wxPoint other = wxDefaultPosition;
  };

  // Copies of the demo's login form.
  std::vector<std::string> CopyForms(int count) {
    std::vector<std::string> forms;
    for (int i = 1; i <= count; ++i) {
      forms.push_back(work / ("form" + std::to_string(i) + ".ui"));
      std::filesystem::copy_file(SamplePath("studio/demo/forms/login.ui"), forms.back());
    }
    return forms;
  }

  // Where each document's tab, the title control of a form and another control lie from the
  // main window's corner, measured on the same studio with the same forms in this process.
  Places Measure(const std::vector<std::string>& forms) {
    Places places;
    if (!Start(forms)) return places;
    const wxPoint corner = Frame().GetScreenPosition();
    wxAuiNotebook* notebook = Frame().GetNotebook();
    for (wxDocument* doc : Documents()) {
      const int page = notebook->GetPageIndex(doc->GetFirstView()->GetFrame());
      wxPoint tab = wxDefaultPosition;
      // The tabs are laid out at an idle time after the frame shows.
      if (PumpUntil([&] { return (tab = TabPoint(notebook, page)) != wxDefaultPosition; })) places.tabs.push_back(tab - corner);
    }
    auto* view = wxDynamicCast(Documents().back()->GetFirstView(), CVyStudioView);
    CDesignWindow* window = view ? view->GetDesignWindow() : nullptr;
    if (window && PumpUntil([window] { return window->IsShownOnScreen(); })) {
      const xobject<VControlBase> form = window->GetUIDoc().GetForm();
      auto place = [&](const VRect& r) {
        const wxPoint client = window->CalcScrolledPosition(wxPoint(r.left + r.width / 2, r.top + r.height / 2));
        if (!wxRect(window->GetClientSize()).Contains(client)) return wxDefaultPosition;
        return window->ClientToScreen(client) - corner;
      };
      places.control = place(form->FindChildByName("lblTitle")->GetAbsoluteRect());
      places.other = place(form->FindChildByName("header")->GetAbsoluteRect());
    }
    Stop();
    return places;
  }

  // Input given until the studio shows it took it, at most five times. Each waits until the
  // pointer is let go: a window holding the mouse since a press would get the next press too.
  // Right after a tab switch the page shown may not be laid out yet, and a click falls through.
  bool Repeat(const std::function<void()>& act, const std::function<bool()>& took) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (!PollUntil([this] { return windows.PointerFree(); })) return false;
      act();
      if (PollUntil(took, kPolls / 10)) return true;
    }
    return false;
  }

  // The title names the document shown.
  static std::string TitleOf(const std::string& form) {
    return "VyStudio - [" + wxFileName(form).GetFullName().utf8_string() + "]";
  }

  // Starts the studio on the forms and waits until the last one is shown: the tabs are in
  // place then.
  unsigned long Open(StudioProcess& studio, const std::vector<std::string>& forms) {
    const unsigned long window = MainWindow(studio);
    if (!window) return 0;
    corner_ = windows.ScreenRect(window);
    windows.Focus(window);
    return PollUntil([&] { return windows.Title(window) == TitleOf(forms.back()); }) ? window : 0;
  }
  wxPoint OnScreen(const wxPoint& offset) const { return wxPoint(corner_.x + offset.x, corner_.y + offset.y); }

  // Gives the documents asked for an edit: the title control deleted, the question answered
  // Yes. The last goes first (a tab marked modified grows and moves the tabs after it); the
  // first document is shown afterwards.
  void EditDocuments(StudioProcess& studio, unsigned long window, const std::vector<std::string>& forms,
                     const Places& places, const std::vector<bool>& edit) {
    for (size_t i = forms.size(); i-- > 0;) {
      const std::string title = TitleOf(forms[i]);
      if (windows.Title(window) != title) {
        ASSERT_TRUE(Repeat([&] { input.Click(OnScreen(places.tabs[i])); },
                           [&] { return windows.Title(window) == title; }))
            << windows.Title(window);
      }
      if (!edit[i]) continue;
      ASSERT_TRUE(Repeat(
          [&] {
            input.Click(OnScreen(places.control));
            input.Key(keysym::kDelete);
          },
          [&] { return windows.DialogOf(studio.pid()) != 0; }))
          << "no question to delete in " << forms[i] << "\n" << studio.err();
      ASSERT_TRUE(Answer(studio, wxYES));
      windows.Focus(window);
    }
  }

  static int32_t ControlsIn(const std::string& form) {
    xobject<CUIDoc> doc(new CUIDoc(StudioDefinitions()));
    doc->Load(form.c_str());
    return doc->GetForm() ? doc->GetForm()->GetChildCount() : -1;
  }
  // Where the form's control lies in the saved file; left at -1 when it has none.
  static VRect PlaceIn(const std::string& form, const char* name) {
    xobject<CUIDoc> doc(new CUIDoc(StudioDefinitions()));
    doc->Load(form.c_str());
    const xobject<VControlBase> control = doc->GetForm() ? doc->GetForm()->FindChildByName(name) : nullptr;
    return control ? control->GetPosition() : VRect{-1, -1, -1, -1};
  }

 private:
  XWindows::Rect corner_;
};

class CancelledExitTest : public EditedDocumentsTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelledExitTest, KeepsEveryDocumentWithItsEdits) {
  const CancelCase& test = GetParam();
  const std::vector<std::string> forms = CopyForms(test.documents);
  const int32_t controls = ControlsIn(forms[0]);
  const Places places = Measure(forms);
  ASSERT_EQ(places.tabs.size(), forms.size()) << "a document's tab is not shown";
  ASSERT_NE(places.control, wxDefaultPosition);

  StudioProcess studio(ProgramFolder() + "vystudio", forms);
  ASSERT_GT(studio.pid(), 0);
  const unsigned long window = Open(studio, forms);
  ASSERT_NE(window, 0u) << studio.err();
  EditDocuments(studio, window, forms, places, std::vector<bool>(forms.size(), true));
  if (HasFatalFailure()) return;

  Leave(studio, window, test.exitBy);
  for (size_t i = 0; i < test.answers.size(); ++i) {
    ASSERT_TRUE(Answer(studio, test.answers[i])) << "no question " << i + 1 << "\n" << studio.err();
  }
  ASSERT_TRUE(studio.Running()) << "the cancelled exit ended the studio\n" << studio.err();

  // Exited again, the studio asks about every edit not saved yet; each is saved.
  const int unsaved = test.documents - int(std::count(test.answers.begin(), test.answers.end(), wxYES));
  Leave(studio, window, ExitBy::kCtrlQ);
  for (int i = 0; i < unsaved; ++i) {
    ASSERT_TRUE(Answer(studio, wxYES)) << "the second exit asked " << i << " of " << unsaved << " questions\n"
                                       << studio.err();
  }
  const int status = studio.Wait();
  const std::string err = studio.err();
  EXPECT_EQ(status, 0) << err;
  ExpectNoReport(err);
  for (const std::string& form : forms) EXPECT_EQ(ControlsIn(form), controls - 1) << form;
}

const CancelCase kCancelCases[] = {
    {"TwoCancelledAtTheFirstByCtrlQ", 2, ExitBy::kCtrlQ, {wxCANCEL}},
    {"TwoCancelledAtTheLastByTheCloseButton", 2, ExitBy::kCloseButton, {wxNO, wxCANCEL}},
    {"ThreeCancelledAtTheFirstByFileExit", 3, ExitBy::kFileExit, {wxCANCEL}},
    {"ThreeCancelledAtTheMiddleByCtrlQ", 3, ExitBy::kCtrlQ, {wxNO, wxCANCEL}},
    {"ThreeCancelledAtTheLastByTheCloseButton", 3, ExitBy::kCloseButton, {wxYES, wxNO, wxCANCEL}},
};

INSTANTIATE_TEST_SUITE_P(ExitPaths, CancelledExitTest, ::testing::ValuesIn(kCancelCases),
                         [](const ::testing::TestParamInfo<CancelCase>& info) { return info.param.name; });

// A document closed, or the studio left, while the left button is held in the first document's
// design view, moving a control or drawing a band (Shift held at the press): the gesture ends
// unapplied before anything is asked or closed, and no later event (the release, the lost
// mouse) reaches a window whose document is gone.
enum class Gesture { kDrag, kBand };

struct HeldCase {
  const char* name;
  Gesture gesture;
  ExitBy closeBy;
  // Whether the first document has an edit of its own (the second always has one).
  bool editFirst;
  // The answers to the questions the close asks, in order.
  std::vector<int> answers;
  bool studioEnds;
  // The questions a later Ctrl+Q asks, each answered Yes.
  int askedAtExit;
  // Whether the first document's edit reaches its file.
  bool firstSaved;
};

void PrintTo(const HeldCase& heldCase, std::ostream* out) { *out << heldCase.name; }

class HeldButtonTest : public EditedDocumentsTest, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(HeldButtonTest, EndsTheGestureAndKeepsTheOtherDocuments) {
  const HeldCase& test = GetParam();
  const std::vector<std::string> forms = CopyForms(2);
  const int32_t controls = ControlsIn(forms[0]);
  const VRect dragged = PlaceIn(forms[0], "header");
  const Places places = Measure(forms);
  ASSERT_EQ(places.tabs.size(), forms.size()) << "a document's tab is not shown";
  ASSERT_NE(places.control, wxDefaultPosition);
  ASSERT_NE(places.other, wxDefaultPosition);

  StudioProcess studio(ProgramFolder() + "vystudio", forms);
  ASSERT_GT(studio.pid(), 0);
  const unsigned long window = Open(studio, forms);
  ASSERT_NE(window, 0u) << studio.err();
  EditDocuments(studio, window, forms, places, {test.editFirst, true});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(PollUntil([&] { return windows.PointerFree(); }));

  // Each step waits until the studio has drawn what the last one did: motions given faster
  // than it draws may reach it only after the key that follows them, or not at all. A move
  // that drew nothing is given again, a pixel aside.
  const wxPoint press = OnScreen(places.other);
  input.MoveTo(press);
  const bool band = test.gesture == Gesture::kBand;
  ASSERT_TRUE(windows.ActThenWaitForDrawing(window, [&] {
    if (band) input.Hold(keysym::kShift, true);
    input.Button(true);
    if (band) input.Hold(keysym::kShift, false);
  })) << "the press drew nothing";
  for (int step = 1; step <= 3; ++step) {
    bool drawn = false;
    for (int nudge = 0; nudge < 60 && !drawn; ++nudge) {
      const wxPoint to = press + wxPoint(16 * step + nudge % 2, 8 * step);
      drawn = windows.ActThenWaitForDrawing(window, [&] { input.MoveTo(to); }, 1000);
    }
    ASSERT_TRUE(drawn) << "move " << step << " drew nothing";
  }
  Leave(studio, window, test.closeBy);
  for (size_t i = 0; i < test.answers.size(); ++i) {
    ASSERT_TRUE(Answer(studio, test.answers[i])) << "no question " << i + 1 << "\n" << studio.err();
  }
  if (test.closeBy == ExitBy::kCtrlW) {
    ASSERT_TRUE(PollUntil([&] { return windows.Title(window) == TitleOf(forms[1]) || !studio.Running(); }))
        << windows.Title(window) << "\n" << studio.err();
  }
  input.MoveTo(press + wxPoint(70, 40));
  input.Button(false);

  if (!test.studioEnds) {
    ASSERT_TRUE(studio.Running()) << studio.err();
    Leave(studio, window, ExitBy::kCtrlQ);
    for (int i = 0; i < test.askedAtExit; ++i) {
      ASSERT_TRUE(Answer(studio, wxYES)) << "the exit asked " << i << " of " << test.askedAtExit << " questions\n"
                                         << studio.err();
    }
  }
  const int status = studio.Wait();
  const std::string err = studio.err();
  EXPECT_EQ(status, 0) << err;
  ExpectNoReport(err);
  EXPECT_EQ(ControlsIn(forms[0]), test.firstSaved ? controls - 1 : controls);
  EXPECT_EQ(ControlsIn(forms[1]), controls - 1);
  const VRect kept = PlaceIn(forms[0], "header");
  EXPECT_TRUE(kept.left == dragged.left && kept.top == dragged.top) << "the drag under way was applied";
}

const HeldCase kHeldCases[] = {
    {"CtrlWDuringADragAsksNothing", Gesture::kDrag, ExitBy::kCtrlW, false, {}, false, 1, false},
    {"CtrlWDuringABandAnsweredNo", Gesture::kBand, ExitBy::kCtrlW, true, {wxNO}, false, 1, false},
    {"CloseButtonDuringADragAnsweredYes", Gesture::kDrag, ExitBy::kCloseButton, true, {wxYES, wxYES}, true, 0, true},
    {"CtrlQDuringADragAnsweredNoThenCancel", Gesture::kDrag, ExitBy::kCtrlQ, true, {wxNO, wxCANCEL}, false, 2, true},
};

INSTANTIATE_TEST_SUITE_P(ExitPaths, HeldButtonTest, ::testing::ValuesIn(kHeldCases),
                         [](const ::testing::TestParamInfo<HeldCase>& info) { return info.param.name; });

}  // namespace
