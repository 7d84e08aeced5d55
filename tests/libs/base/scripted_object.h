// Stand-ins for what a page can do behind a member's back: an object whose text form
// and end run code, as a script class's ToString and delete methods do, and a thread
// with a small stack, to show that a walk or a release does not recurse without bound.
#pragma once


#include <functional>
#include <string>
#include <utility>

#include "common/script_object_impl.h"
#include "common/value_rules.h"
#include "tests/support/run_on_stack.h"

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

using test_support::RunOnStackOf;

}  // namespace base_test
