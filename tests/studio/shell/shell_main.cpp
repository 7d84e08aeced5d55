// The window tests' entry: a private HOME, the studio's application object and an
// active event loop; listing the tests touches no display.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/debug.h>

#include "studio/model/script_host.h"
#include "studio/shell/studio_app.h"

namespace {

// The studio's libraries are unloaded before the check that no thread outlives the
// tests; the toolkit's own threads are started before it counts.
class StudioEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { ScriptHost::Program().UnloadScriptModules(); }
};

void StartToolkitThreads() {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "warm-up");
  frame->Show();
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  for (int i = 0; i < 20; ++i) {
    while (loop->Pending()) loop->Dispatch();
    loop->DispatchTimeout(5);
  }
  frame->Destroy();
  wxTheApp->ProcessIdle();
}

// A failed toolkit check is a test failure, not a modal dialog that nobody closes.
void FailOnAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                  const wxString& message) {
  ADD_FAILURE_AT(file.utf8_string().c_str(), line)
      << "wxWidgets check failed in " << function.utf8_string() << ": " << condition.utf8_string() << " "
      << message.utf8_string();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  if (!getenv("DISPLAY")) {
    fprintf(stderr, "The window tests need a display: run them under xvfb-run -a.\n");
    return 1;
  }
  char home[] = "/tmp/vy_shell_home_XXXXXX";
  if (!mkdtemp(home)) return 1;
  setenv("HOME", home, 1);
  wxApp::SetInstance(new CVyStudioApp);
  wxSetAssertHandler(FailOnAssert);
  int wxArgc = 1;
  char* wxArgv[] = {argv[0], nullptr};
  int status = 1;
  if (wxEntryStart(wxArgc, wxArgv)) {
    {
      wxGUIEventLoop loop;
      wxEventLoopActivator active(&loop);
      StartToolkitThreads();
      ::testing::AddGlobalTestEnvironment(new StudioEnvironment);
      status = RUN_ALL_TESTS();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
  }
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return status;
}
