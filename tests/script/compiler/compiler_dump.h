// Test-only dumps of tokens, item trees and elements, so tests state shapes compactly.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "script/compiler/elements.h"
#include "script/compiler/expr_item.h"
#include "script/compiler/token.h"

// One token: text"abc", id:x, key:end, op:+=, sep:(, int:5, str:"a\"b", char:97, this ...
std::string DumpToken(const IToken& token);
// Tokens separated by blanks; with positions each gets @line:column.
std::string DumpTokens(const std::vector<IToken>& tokens, bool positions = false);
// Trees as operator(left, right): +(a, *(b, c)), !(==(a, b)), call(f, x), [(a, i).
std::string DumpItem(const IExprItem* item);
// Elements as statements: var x = 1; if(c) [..] else [..]; class C : B {..} ...
std::string DumpElem(IElem* elem);

struct CompileError {
  int line;
  int column;
  std::string message;
};
// Runs the action and gives the compile error it throws, if any (and frees it).
std::optional<CompileError> CaptureError(const std::function<void()>& action);
