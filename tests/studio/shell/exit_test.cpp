// VyStudio left as a user leaves it: the program runs as a process of its own on the display,
// its local server started from the toolbar or not, forms open or only a new document, then
// Ctrl+Q, File > Exit or the window's close button. It must end with status 0 and, in the
// sanitizer build, without a report: the exit used to call into a library already finalised.
// A start that fails (a damaged form named on the command line, after forms that opened) ends
// the same clean way. An exit cancelled at any of its questions keeps every document and edit.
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

enum class ExitBy { kCtrlQ, kFileExit, kCloseButton, kAnswerStartError };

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

class CancelledExitTest : public StudioProcessTest, public ::testing::WithParamInterface<CancelCase> {
 protected:
  struct Places {
    std::vector<wxPoint> tabs;
    wxPoint control = wxDefaultPosition;
  };

  // Where each document's tab and the title control of a form lie from the main window's
  // corner, measured on the same studio with the same forms in this process.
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
      const VRect r = window->GetUIDoc().GetForm()->FindChildByName("lblTitle")->GetAbsoluteRect();
      const wxPoint centre = window->CalcScrolledPosition(wxPoint(r.left + r.width / 2, r.top + r.height / 2));
      places.control = window->ClientToScreen(centre) - corner;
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

  static int32_t ControlsIn(const std::string& form) {
    xobject<CUIDoc> doc(new CUIDoc(StudioDefinitions()));
    doc->Load(form.c_str());
    return doc->GetForm() ? doc->GetForm()->GetChildCount() : -1;
  }
};

TEST_P(CancelledExitTest, KeepsEveryDocumentWithItsEdits) {
  const CancelCase& test = GetParam();
  std::vector<std::string> forms;
  for (int i = 1; i <= test.documents; ++i) {
    forms.push_back(work / ("form" + std::to_string(i) + ".ui"));
    std::filesystem::copy_file(SamplePath("studio/demo/forms/login.ui"), forms.back());
  }
  const int32_t controls = ControlsIn(forms[0]);
  const Places places = Measure(forms);
  ASSERT_EQ(places.tabs.size(), forms.size()) << "a document's tab is not shown";
  ASSERT_NE(places.control, wxDefaultPosition);

  StudioProcess studio(ProgramFolder() + "vystudio", forms);
  ASSERT_GT(studio.pid(), 0);
  const unsigned long window = MainWindow(studio);
  ASSERT_NE(window, 0u) << studio.err();
  const XWindows::Rect corner = windows.ScreenRect(window);
  auto onScreen = [&corner](const wxPoint& offset) { return wxPoint(corner.x + offset.x, corner.y + offset.y); };
  // The title names the document shown.
  auto titleOf = [](const std::string& form) { return "VyStudio - [" + wxFileName(form).GetFullName().utf8_string() + "]"; };
  // The last form opened is shown once the window is laid out: the tabs are in place then.
  windows.Focus(window);
  ASSERT_TRUE(PollUntil([&] { return windows.Title(window) == titleOf(forms.back()); })) << windows.Title(window);
  // Every document gets an edit: its title control deleted, the question answered Yes. The last
  // goes first: a tab marked modified grows and moves the tabs after it.
  for (size_t i = forms.size(); i-- > 0;) {
    const std::string title = titleOf(forms[i]);
    if (windows.Title(window) != title) {
      ASSERT_TRUE(Repeat([&] { input.Click(onScreen(places.tabs[i])); }, [&] { return windows.Title(window) == title; }))
          << windows.Title(window);
    }
    ASSERT_TRUE(Repeat(
        [&] {
          input.Click(onScreen(places.control));
          input.Key(keysym::kDelete);
        },
        [&] { return windows.DialogOf(studio.pid()) != 0; }))
        << "no question to delete in " << forms[i] << "\n" << studio.err();
    ASSERT_TRUE(Answer(studio, wxYES));
    windows.Focus(window);
  }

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

}  // namespace
