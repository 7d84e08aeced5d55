#include "tests/server/live_server.h"

#include <gtest/gtest.h>

namespace server_test {
namespace {

// Unloads the library before the environments are torn down, where the check that no
// thread outlives the tests runs.
class LoadedServer : public ::testing::EmptyTestEventListener {
 public:
  vyws* Root() {
    if (!library_.IsLoaded()) root_ = library_.LoadRoot<vyws>(VYWS_LIBRARY_PATH, "get_vyws", nullptr);
    return root_;
  }
  void OnEnvironmentsTearDownStart(const ::testing::UnitTest&) override {
    if (root_ != nullptr) root_->Stop();
    root_ = nullptr;
    FreeModule(library_);
  }

 private:
  XModule library_;
  vyws* root_ = nullptr;
};

LoadedServer* Loaded() {
  static LoadedServer* const server = [] {
    auto* listener = new LoadedServer;
    ::testing::UnitTest::GetInstance()->listeners().Append(listener);  // owned by gtest
    return listener;
  }();
  return server;
}

}  // namespace

vyws* Server() { return Loaded()->Root(); }

}  // namespace server_test
