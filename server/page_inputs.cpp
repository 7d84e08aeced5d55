#include "server/page_inputs.h"

#include "platform/file.h"

int64_t InputTimeOf(const std::string& path) {
  int64_t modified = 0;
  return platform::GetFileModifiedTimeNs(path.c_str(), &modified) ? modified : kAbsentInput;
}

bool InputsUnchanged(const PageInputs& inputs) {
  for (const PageInput& input : inputs) {
    if (InputTimeOf(input.path) != input.modified) return false;
  }
  return true;
}

bool InputsOlderThan(const PageInputs& inputs, int64_t time) {
  for (const PageInput& input : inputs) {
    if (input.modified == kAbsentInput || input.modified >= time) return false;
  }
  return true;
}
