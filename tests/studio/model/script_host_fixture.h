// A program folder for the script host: the platform libraries linked in from the
// build, the page template and definitions copied, so a test may edit them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/xmodule.h"
#include "model_fixtures.h"
#include "studio/model/page_generation.h"
#include "studio/model/paths.h"
#include "studio/model/script_host.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_files.h"

// The build's libraries stay loaded for the whole run, so hosts that come and go
// share one copy of each instead of loading and unloading them.
inline void KeepPlatformLibraries() {
  static XModule script;
  static XModule base;
  if (!script.IsLoaded()) script.Load(VYSCRIPT_LIBRARY_PATH, nullptr);
  if (!base.IsLoaded()) base.Load(VYBASE_LIBRARY_PATH, nullptr);
}

class ProgramFolder {
 public:
  // libraries: any of "libvybase.so", "libvyscript.so", "libvyws.so".
  explicit ProgramFolder(const std::vector<std::string>& libraries = {"libvybase.so", "libvyscript.so"}) {
    namespace fs = std::filesystem;
    KeepPlatformLibraries();
    const fs::path built = fs::path(VYSCRIPT_LIBRARY_PATH).parent_path();
    for (const std::string& library : libraries) {
      if (fs::exists(built / library)) fs::create_symlink(built / library, folder_ / library);
    }
    fs::copy(built / "Controls", folder_ / "Controls", fs::copy_options::recursive);
  }
  std::string Path() const { return folder_.path() + "/"; }
  std::string operator/(const std::string& name) const { return folder_ / name; }

 private:
  TempFolder folder_;
};

// The compile list as lines.
class CollectedOutput : public GenerationOutput {
 public:
  void Clear() override { lines.clear(); }
  void AddLines(const sstring& text) override {
    for (const sstring& line : SplitText(text, "\n")) lines.push_back(line.c_str());
  }
  std::vector<std::string> lines;
};
