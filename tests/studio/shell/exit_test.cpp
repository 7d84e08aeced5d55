// VyStudio left as a user leaves it: the program runs as a process of its own on the display,
// its local server started from the toolbar or not, a form open or only a new document, then
// Ctrl+Q, File > Exit or the window's close button. It must end with status 0 and, in the
// sanitizer build, without a report: the exit used to call into a library already finalised.
// A start that fails (a damaged form named on the command line) ends the same clean way.
#include <wx/aui/auibar.h>

#include <string>
#include <vector>

#include "real_input.h"
#include "shell_fixture.h"
#include "studio/shell/command_table.h"
#include "studio_process.h"
#include "tests/support/loopback_client.h"
#include "x_windows.h"

namespace {

enum class Form { kNone, kSample, kDamaged };
enum class ExitBy { kCtrlQ, kFileExit, kCloseButton, kAnswerStartError };

struct ExitCase {
  const char* name;
  bool startServer;
  Form form;
  ExitBy exitBy;
};

void PrintTo(const ExitCase& exitCase, std::ostream* out) { *out << exitCase.name; }

// Polls of 10 ms: a sanitizer build on a loaded machine takes its time to start.
constexpr int kPolls = 6000;

bool PollUntil(const std::function<bool()>& done) {
  for (int i = 0; i < kPolls; ++i) {
    if (done()) return true;
    usleep(10000);
  }
  return done();
}

bool Accepts(int port) { return http_test::LoopbackClient(port, 1000).connected(); }

class StudioExitTest : public ShellTest, public ::testing::WithParamInterface<ExitCase> {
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

  XInput input;
  XWindows windows;
};

TEST_P(StudioExitTest, ExitsCleanly) {
  const ExitCase& test = GetParam();
  wxPoint startButton = wxDefaultPosition;
  if (test.startServer) {
    startButton = StartButtonOffset();
    ASSERT_NE(startButton, wxDefaultPosition) << "no start button on the toolbar";
  }
  std::vector<std::string> args;
  if (test.form == Form::kSample) args.push_back(CopySample("login.ui"));
  if (test.form == Form::kDamaged) {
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
  EXPECT_EQ(status, test.form == Form::kDamaged ? 255 : 0) << err;
  for (const char* report : {"runtime error:", "AddressSanitizer", "LeakSanitizer"}) {
    EXPECT_EQ(err.find(report), std::string::npos) << err;
  }
  if (test.startServer) {
    EXPECT_FALSE(Accepts(port)) << "the server outlived the studio";
  }
}

const ExitCase kExitCases[] = {
    {"CtrlQWithTheServerStarted", true, Form::kNone, ExitBy::kCtrlQ},
    {"CtrlQWithoutTheServer", false, Form::kNone, ExitBy::kCtrlQ},
    {"CtrlQWithAFormOpenAndTheServerStarted", true, Form::kSample, ExitBy::kCtrlQ},
    {"FileExitWithAFormOpenAndTheServerStarted", true, Form::kSample, ExitBy::kFileExit},
    {"FileExitWithoutTheServer", false, Form::kNone, ExitBy::kFileExit},
    {"CloseButtonWithTheServerStarted", true, Form::kNone, ExitBy::kCloseButton},
    {"CloseButtonWithAFormOpenWithoutTheServer", false, Form::kSample, ExitBy::kCloseButton},
    {"StartErrorAnswered", false, Form::kDamaged, ExitBy::kAnswerStartError},
};

INSTANTIATE_TEST_SUITE_P(ExitPaths, StudioExitTest, ::testing::ValuesIn(kExitCases),
                         [](const ::testing::TestParamInfo<ExitCase>& info) { return info.param.name; });

}  // namespace
