// The engine's error object with a source position.
#include "script/runtime/compile_exception.h"

CCompileException::CCompileException(int32_t line, int32_t column, const sstring& message)
    : IScriptExceptionImpl(0, message.c_str()), line_(line), column_(column), message_(message) {}

IScriptString* CCompileException::ToString() {
  // The message is appended, never formatted, so its "%" signs stay text.
  sstring text = sstring::FromFormat("[%d,%d]", line_, column_);
  text.AppendString(message_);
  return text.Detach();
}

void ThrowCompileError(int32_t line, int32_t column, const sstring& message) {
  throw new CCompileException(line, column, message);
}

void ThrowCompileError(int32_t line, int32_t column, const char* message) {
  CCompileException* error = new CCompileException(line, column, sstring(message));
  throw error;
}
