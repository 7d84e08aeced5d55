// Small builders for control trees and documents in the model's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "studio/model/control_classes.h"
#include "studio/model/control_definitions.h"
#include "studio/model/ui_doc.h"

// Creates the control with flags true, true; the definitions tests pass false, true. It then
// applies the given rectangle, which is empty when omitted, and sets the name only when one is
// given.
inline xobject<VControlBase> MakeControl(const char* type, const char* drawstyle, VRect position = {},
                                         const char* name = nullptr) {
  xobject<VControlBase> control = CreateControl(type, drawstyle, true, true);
  control->SetPosition(position.left, position.top, position.width, position.height);
  if (name) control->SetName(name);
  return control;
}

// Like MakeControl, but also attaches the control under parent and returns the child, so tests can
// nest further.
inline xobject<VControlBase> AddControl(const xobject<VControlBase>& parent, const char* type,
                                        const char* drawstyle, VRect position, const char* name = nullptr) {
  xobject<VControlBase> control = MakeControl(type, drawstyle, position, name);
  parent->AddChild(control);
  return control;
}

// The sample definitions copied beside the test program.
inline xobject<ControlDefinitions> SampleDefinitions() {
  // LoadFolder leaves the set empty if DefaultFolder() does not exist, so a missing sample copy
  // shows up as failed lookups rather than an error here.
  xobject<ControlDefinitions> definitions(new ControlDefinitions);
  definitions->LoadFolder(ControlDefinitions::DefaultFolder());
  return definitions;
}

// Joins VY_SAMPLES_DIR and a relative name with a forward slash.
inline std::string SamplePath(const char* name) { return std::string(VY_SAMPLES_DIR) + "/" + name; }

// For use inside EXPECT_TRUE: on a mismatch it prints both rectangles as {left, top, width,
// height}.
inline ::testing::AssertionResult SameRect(const VRect& actual, const VRect& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "{" << actual.left << ", " << actual.top << ", " << actual.width << ", "
                                       << actual.height << "} instead of {" << expected.left << ", " << expected.top
                                       << ", " << expected.width << ", " << expected.height << "}";
}
