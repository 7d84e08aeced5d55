// Stand-ins for what a page can do behind a member's back: an object whose text form
// and end run code, as a script class's ToString and delete methods do, and a thread
// with a small stack, to show that a walk or a release does not recurse without bound.
#pragma once

#include <pthread.h>

#include <functional>
#include <string>
#include <utility>

#include "common/script_object_impl.h"
#include "libs/base/value_rules.h"

namespace base_test {

class ScriptedObject : public ScriptObjectBase<IScriptObject> {
 public:
  ScriptedObject(std::string text, std::function<void()> onText, std::function<void()> onEnd = {})
      : text_(std::move(text)), onText_(std::move(onText)), onEnd_(std::move(onEnd)) {}
  ~ScriptedObject() override {
    if (onEnd_) onEnd_();
  }
  IScriptString* ToString() override {
    if (onText_) onText_();
    return NewTextObject(text_.c_str());
  }

 private:
  std::string text_;
  std::function<void()> onText_;
  std::function<void()> onEnd_;
};

// Runs the work on a new thread whose stack has the given size, and waits for it.
inline void RunOnStackOf(size_t bytes, std::function<void()> work) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, bytes);
  pthread_t thread;
  auto body = [](void* argument) -> void* {
    (*static_cast<std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, body, &work), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

}  // namespace base_test
