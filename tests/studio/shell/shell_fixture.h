// Starts and stops the studio inside the test program, answers its dialogs, and
// waits for the window system in bounded event loops.
#pragma once

#include <arpa/inet.h>
#include <cairo/cairo.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/evtloop.h>
#include <wx/stdpaths.h>

#include "studio/model/project.h"
#include "studio/model/script_host.h"
#include "studio/shell/main_frame.h"
#include "studio/shell/studio_app.h"
#include "studio/shell/studio_prompts.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_files.h"

// A UTF-8 literal as the toolkit's strings give it back.
inline const char* Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Dispatches window events until the condition holds; false after max rounds.
inline bool PumpUntil(const std::function<bool()>& done, int rounds = 500) {
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  for (int i = 0; i < rounds; ++i) {
    if (done()) return true;
    wxTheApp->ProcessPendingEvents();
    while (loop->Pending()) loop->Dispatch();
    wxTheApp->ProcessIdle();
    loop->DispatchTimeout(10);
  }
  return done();
}

// The window drawn by the toolkit into an image of its own: other test programs' windows on
// the shared virtual display cannot cover it.
inline wxImage RenderWindow(wxWindow* window) {
  using DrawFunction = void (*)(void* widget, cairo_t* context);
  static const auto draw = reinterpret_cast<DrawFunction>(dlsym(RTLD_DEFAULT, "gtk_widget_draw"));
  const wxSize size = window->GetSize();
  if (!draw || size.x <= 0 || size.y <= 0) return wxImage();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.x, size.y);
  cairo_t* context = cairo_create(surface);
  cairo_set_source_rgb(context, 1, 0, 1);
  cairo_paint(context);
  draw(window->GetHandle(), context);
  cairo_destroy(context);
  cairo_surface_flush(surface);
  wxImage image(size.x, size.y);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < size.y; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
    for (int x = 0; x < size.x; ++x) image.SetRGB(x, y, (row[x] >> 16) & 0xFF, (row[x] >> 8) & 0xFF, row[x] & 0xFF);
  }
  cairo_surface_destroy(surface);
  return image;
}

// What the window shows once the check holds (or after a bounded number of
// paints), also kept as a PNG among the test artefacts.
inline wxImage Screenshot(wxWindow* window, const std::string& name,
                          const std::function<bool(const wxImage&)>& painted = nullptr) {
  wxImage image;
  for (int attempt = 0; attempt < 60; ++attempt) {
    window->Refresh();
    window->Update();
    PumpUntil([] { return false; }, 5);
    image = RenderWindow(window);
    if (!painted || painted(image)) break;
  }
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  std::filesystem::create_directories(VY_TEST_ARTEFACTS);
  image.SaveFile(wxString::FromUTF8(std::string(VY_TEST_ARTEFACTS) + "/" + name + ".png"), wxBITMAP_TYPE_PNG);
  return image;
}

// How many pixels of the image lie within the tolerance of that colour (text is smoothed).
inline int CountColour(const wxImage& image, int r, int g, int b, int tolerance = 0) {
  int count = 0;
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      if (abs(image.GetRed(x, y) - r) <= tolerance && abs(image.GetGreen(x, y) - g) <= tolerance &&
          abs(image.GetBlue(x, y) - b) <= tolerance) {
        ++count;
      }
    }
  }
  return count;
}

inline int FreeLoopbackPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  close(s);
  return ntohs(address.sin_port);
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ignored;
    std::filesystem::remove(std::string(getenv("HOME")) + "/.VyStudio", ignored);
    StudioPrompts& prompts = Prompts();
    saved_ = prompts;
    prompts.error = [this](const wxString& text) { errors.push_back(text.utf8_string()); };
    prompts.chooseFiles = [this](wxWindow*, const wxString&, const wxString&, bool, bool) {
      wxArrayString paths;
      if (choices.empty()) return paths;
      for (const std::string& path : choices.front()) paths.Add(wxString::FromUTF8(path));
      choices.pop_front();
      return paths;
    };
    prompts.confirm = [this](const wxString&) { return confirmAnswer; };
    prompts.saveChanges = [this](const wxString& text) {
      asked.push_back(text.utf8_string());
      if (saveAnswers.empty()) return saveAnswer;
      const int answer = saveAnswers.front();
      saveAnswers.pop_front();
      return answer;
    };
  }
  void TearDown() override {
    Stop();
    ScriptHost::Program().project = nullptr;
    Prompts() = saved_;
  }

  static std::string ProgramFolder() { return GetAppDirectory().c_str(); }
  static std::string SamplePath(const std::string& name) { return std::string(VY_SAMPLES_DIR) + "/" + name; }

  // The server's settings beside the program: the site folder on a free port. Only one
  // test starts the server, so parallel test processes never race on the file.
  void WriteServerConfig() {
    port = FreeLoopbackPort();
    WriteWholeFile(ProgramFolder() + "VYAS.cfg", "config {\n server { port:" + std::to_string(port) +
                                                      " enablelog:0 }\n vd { path:" + site.path() +
                                                      " files { 1:aspx 2:html } }\n}\n");
  }

  bool Start(const std::vector<std::string>& args = {}) {
    wxArrayString list;
    for (const std::string& arg : args) list.Add(wxString::FromUTF8(arg));
    const bool started = StudioApp().Startup(list);
    if (started) PumpUntil([] { return StudioApp().GetMainFrame()->IsShown(); });
    return started;
  }
  void Stop() { StudioApp().Shutdown(); }
  CMainFrame& Frame() { return *StudioApp().GetMainFrame(); }
  // The first sample form copied into the work folder.
  std::string CopySample(const std::string& name) {
    const std::string path = work / name;
    std::filesystem::copy_file(SamplePath("studio/demo/forms/" + name), path);
    return path;
  }
  std::vector<wxDocument*> Documents() {
    std::vector<wxDocument*> documents;
    for (wxDocument* doc : StudioApp().GetDocManager()->GetDocumentsVector()) documents.push_back(doc);
    return documents;
  }

  int port = 0;
  TempFolder site;
  TempFolder work;
  std::vector<std::string> errors;
  std::deque<std::vector<std::string>> choices;
  bool confirmAnswer = false;
  // The save questions asked, and the answer each gets: the queued ones first, in turn.
  std::vector<std::string> asked;
  std::deque<int> saveAnswers;
  int saveAnswer = wxCANCEL;

 private:
  StudioPrompts saved_;
};
