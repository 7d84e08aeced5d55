// Runs a call that should fail with an exception object and gives its description.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/counted.h"
#include "common/script_object.h"

// The description of the exception object the call throws; the object is
// released. "<no exception>" when the call returns normally.
template <class Call>
std::string ThrownText(Call call) {
  try {
    call();
  } catch (IScriptException* e) {
    sobject<IScriptException> held(e);
    const char* text = e->GetDescription();
    return text ? text : "";
  }
  return "<no exception>";
}
