// Loads the thrower by its Windows name and catches what it throws by type, as one
// deliverable catches the errors of another.
#include <cstring>

#include "common/counted.h"
#include "common/script_exception.h"
#include "common/visibility.h"
#include "platform/library.h"

namespace {

constexpr int kThrowerMissing = -1;
constexpr int kNothingThrown = -2;
constexpr int kWrongContent = -3;
constexpr int kOnlyCatchAll = -4;

using ThrowText = void (*)(const char*);

void* Thrower() {
  static void* const library = platform::LoadLibraryByName("vytest_thrower.dll", &kThrowerMissing);
  return library;
}

ThrowText ThrowFunction(const char* name) {
  return reinterpret_cast<ThrowText>(platform::GetExport(Thrower(), name));
}

// Runs the named thrower; what it throws, caught as a `Caught`, goes to `inspect`.
template <class Caught, class Inspect>
int CatchFrom(const char* thrower, const char* text, Inspect inspect) {
  ThrowText function = ThrowFunction(thrower);
  if (function == nullptr) return kThrowerMissing;
  try {
    function(text);
  } catch (Caught caught) {
    caught->AddRef();
    const int result = inspect(caught);
    caught->Release();
    return result;
  } catch (...) {
    return kOnlyCatchAll;
  }
  return kNothingThrown;
}

}  // namespace

// Catches by the exception interface what `thrower` ("vytest_throw_exception_object" or
// "vytest_throw_error") throws: its code when it carries the text.
VY_EXPORT int vytest_catch_as_exception(const char* thrower, const char* text) {
  return CatchFrom<IScriptException*>(thrower, text, [text](IScriptException* e) {
    return std::strcmp(e->GetDescription(), text) == 0 ? e->GetCode() : kWrongContent;
  });
}

// Catches by the script object interface; 1 when the object is the exception.
VY_EXPORT int vytest_catch_as_object(const char* thrower, const char* text) {
  return CatchFrom<IScriptObject*>(thrower, text, [](IScriptObject* o) {
    return std::strcmp(o->GetTypeName(), "exception") == 0 ? 1 : kWrongContent;
  });
}

// The code of the out-of-memory exception, caught by value.
VY_EXPORT int vytest_catch_out_of_memory() {
  auto function = reinterpret_cast<void (*)()>(platform::GetExport(Thrower(), "vytest_throw_out_of_memory"));
  if (function == nullptr) return kThrowerMissing;
  try {
    function();
  } catch (const xexception& e) {
    return e.code;
  } catch (...) {
    return kOnlyCatchAll;
  }
  return kNothingThrown;
}
