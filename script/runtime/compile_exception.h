// The engine's error object with a source position; thrown by pointer.
#pragma once

#include "common/script_exception.h"
#include "common/sstring.h"

class VY_SHARED CCompileException : public IScriptExceptionImpl {
 public:
  // Run-time arithmetic errors carry line 0 and column 0.
  CCompileException(int32_t line, int32_t column, const sstring& message);

  const char* GetTypeName() override { return "CompileException"; }
  // "[line,column]" directly followed by the message.
  IScriptString* ToString() override;

  int32_t GetLine() const { return line_; }
  int32_t GetColumn() const { return column_; }
  const sstring& GetMessage() const { return message_; }

 private:
  int32_t line_;
  int32_t column_;
  sstring message_;
};

// Throws a new compile error by pointer.
[[noreturn]] void ThrowCompileError(int32_t line, int32_t column, const sstring& message);
// The same for a message constant: the throwing frame holds nothing to clean up, so the
// unwinding passes it once instead of stopping there and starting over.
[[noreturn]] void ThrowCompileError(int32_t line, int32_t column, const char* message);
