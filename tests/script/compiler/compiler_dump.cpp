// Test-only dumps of tokens, item trees and elements.
#include "compiler_dump.h"

#include "script/runtime/compile_exception.h"

namespace {

// The token's text as TokenText yields it, copied into a std::string.
std::string Text(const IToken& token) { return TokenText(token).c_str(); }

// Chooses the form by the value's type. A char prints its numeric code ('a' gives char:97), while
// bools and objects print their bare source text.
std::string Literal(const IToken& token) {
  switch (token.value.type) {
    case VT_CHAR: return "char:" + std::to_string(token.value.c);
    case VT_BOOL: return Text(token);
    case VT_INT: return "int:" + Text(token);
    case VT_LONG: return "long:" + Text(token);
    case VT_DOUBLE: return "double:" + Text(token);
    case VT_OBJECT: return Text(token);
    case VT_STRING: {
      // Scanned strings show their undecoded bytes, folded ones their result.
      if (token.value.s || token.text.length == 0) return "str:\"" + Text(token) + "\"";
      return "str:\"" + std::string(token.text.begin(), token.text.length) + "\"";
    }
    default: return "none";
  }
}

// The separator goes only between parts: {"a", "b"} with "; " gives "a; b", one part gives itself,
// and none gives "".
std::string Join(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? separator : "") + parts[i];
  return out;
}

// A block prints as its items' dumps in brackets, separated by "; "; an empty block is "[]".
std::string Block(const sobject<IElemBlock>& block) {
  std::vector<std::string> items;
  for (IElem* item : block->items) items.push_back(DumpElem(item));
  return "[" + Join(items, "; ") + "]";
}

// The built tree is preferred. Tokens that have not been built into a tree are shown raw, and an
// expression with neither gives "", which callers use to leave out " = value" and the like.
std::string Expr(const sobject<IElemExpr>& expr) {
  if (expr->root) return DumpItem(expr->root.get());
  if (expr->tokens.empty()) return "";
  return "tokens(" + DumpTokens(expr->tokens) + ")";
}

// An argument prints as its bare name unless its default expression dumps to something non-empty.
std::string Function(IElemFunction* function) {
  std::vector<std::string> args;
  for (IElemArg* arg : function->args) {
    std::string text = arg->name.c_str();
    std::string value = Expr(arg->defaultValue);
    args.push_back(value.empty() ? text : text + " = " + value);
  }
  return std::string("function ") + function->name.c_str() + "(" + Join(args, ", ") + ") " +
         Block(function->body);
}

template <class T>
void AddAll(std::vector<std::string>& out, const char* modifier, const sobjarray<T>& list) {
  for (T* member : list) out.push_back(modifier + DumpElem(member));
}

// Members are grouped in a fixed order (public vars, private vars, public functions, private
// functions), not in source order. The base part is left out when baseName is empty.
std::string Class(IElemClass* cls) {
  std::vector<std::string> members;
  AddAll(members, "public ", cls->publicVars);
  AddAll(members, "private ", cls->privateVars);
  AddAll(members, "public ", cls->publicFunctions);
  AddAll(members, "private ", cls->privateFunctions);
  std::string base = cls->baseName.empty() ? "" : std::string(" : ") + cls->baseName.c_str();
  return std::string("class ") + cls->name.c_str() + base + " {" + Join(members, "; ") + "}";
}

// The parts come in a fixed order: functions, then classes, then the main block, joined by " | ".
std::string Module(IElemModule* module) {
  std::vector<std::string> parts;
  for (IElemFunction* function : module->functions) parts.push_back(Function(function));
  for (IElemClass* cls : module->classes) parts.push_back(Class(cls));
  parts.push_back("main " + Block(module->main));
  return Join(parts, " | ");
}

// An else branch prints without an expression. Other cases print their expression in parentheses,
// and branches are separated by a blank.
std::string Select(IElemSelect* select) {
  std::vector<std::string> cases;
  for (IElemCase* branch : select->cases) {
    cases.push_back(branch->isElse ? "else " + Block(branch->block)
                                   : "case(" + Expr(branch->expr) + ") " + Block(branch->block));
  }
  return "select(" + Expr(select->expr) + ") {" + Join(cases, " ") + "}";
}

std::string Var(IElemVar* var) {
  std::string value = Expr(var->expr);
  return std::string("var ") + var->name.c_str() + (value.empty() ? "" : " = " + value);
}

}  // namespace

std::string DumpToken(const IToken& token) {
  switch (token.kind) {
    case TK_TEXT: return "text\"" + Text(token) + "\"";
    case TK_IDENTITY: return "id:" + Text(token);
    case TK_LITERAL: return Literal(token);
    case TK_OPERATOR: return "op:" + Text(token);
    case TK_SEPERATOR: return "sep:" + Text(token);
    case TK_KEY: return "key:" + Text(token);
    default: return "dummy";
  }
}

// When positions is set, each token gains "@line:column", for example id:x@1:4.
std::string DumpTokens(const std::vector<IToken>& tokens, bool positions) {
  std::vector<std::string> parts;
  for (const IToken& token : tokens) {
    std::string text = DumpToken(token);
    if (positions) text += "@" + std::to_string(token.line) + ":" + std::to_string(token.column);
    parts.push_back(text);
  }
  return Join(parts, " ");
}

// A null child prints as "-". Operators and separators print as their text with their operands in
// parentheses, and a side that is absent is left out. Identifiers print bare and other leaves
// print through DumpToken.
std::string DumpItem(const IExprItem* item) {
  if (!item) return "-";
  const IToken& token = item->token;
  std::string head;
  // callMark is checked before the kind, so the token that marks a call prints as "call", as in
  // call(f, x).
  if (token.callMark > 0) {
    head = "call";
  } else if (token.kind == TK_OPERATOR || token.kind == TK_SEPERATOR) {
    head = Text(token);
  } else {
    return token.kind == TK_IDENTITY ? Text(token) : DumpToken(token);
  }
  std::vector<std::string> operands;
  if (item->left) operands.push_back(DumpItem(item->left.get()));
  if (item->right) operands.push_back(DumpItem(item->right.get()));
  return head + "(" + Join(operands, ", ") + ")";
}

std::string DumpElem(IElem* elem) {
  switch (elem->GetKind()) {
    case EK_VAR: return Var(static_cast<IElemVar*>(elem));
    case EK_IF: {
      auto* statement = static_cast<IElemIf*>(elem);
      std::string text = "if(" + Expr(statement->cond) + ") " + Block(statement->thenBlock);
      // The else part is printed only when its block has items, so an empty else and no else dump
      // alike.
      if (statement->elsePart->block->items.GetCount() == 0) return text;
      return text + " else " + Block(statement->elsePart->block);
    }
    case EK_FOR: {
      auto* loop = static_cast<IElemFor*>(elem);
      return "for(" + Expr(loop->init) + "; " + Expr(loop->cond) + "; " + Expr(loop->step) + ") " +
             Block(loop->block);
    }
    case EK_WHILE: {
      auto* loop = static_cast<IElemWhile*>(elem);
      // A do loop prints its block first and its condition after "when", matching the order in
      // which they run.
      if (loop->isDo) return "do " + Block(loop->block) + " when(" + Expr(loop->cond) + ")";
      return "while(" + Expr(loop->cond) + ") " + Block(loop->block);
    }
    case EK_FOREACH: {
      auto* loop = static_cast<IElemForeach*>(elem);
      return std::string("each(") + loop->name.c_str() + ", " + Expr(loop->expr) + ") " +
             Block(loop->block);
    }
    case EK_SELECT: return Select(static_cast<IElemSelect*>(elem));
    case EK_BREAK: return "break";
    case EK_CONTINUE: return "continue";
    case EK_RETURN: return "return(" + Expr(static_cast<IElemReturn*>(elem)->expr) + ")";
    case EK_THROW: return "throw(" + Expr(static_cast<IElemThrow*>(elem)->expr) + ")";
    // Block takes an sobject, so the element is wrapped in one for the call.
    case EK_BLOCK: return Block(sobject<IElemBlock>(static_cast<IElemBlock*>(elem)));
    case EK_TRY: {
      auto* statement = static_cast<IElemTry*>(elem);
      IElemCatch* handler = statement->catchPart.get();
      // A catch without a variable prints as plain "catch".
      std::string name = handler->name.empty() ? "" : std::string("(") + handler->name.c_str() + ")";
      return "try " + Block(statement->block) + " catch" + name + " " + Block(handler->block);
    }
    case EK_EXPR: {
      std::string text = Expr(sobject<IElemExpr>(static_cast<IElemExpr*>(elem)));
      // An empty expression statement prints as "<empty>" so it still shows among a block's items.
      return text.empty() ? "<empty>" : text;
    }
    case EK_FUNCTION: return Function(static_cast<IElemFunction*>(elem));
    case EK_CLASS: return Class(static_cast<IElemClass*>(elem));
    case EK_MODULE: return Module(static_cast<IElemModule*>(elem));
    case EK_USING: {
      auto* statement = static_cast<IElemUsing*>(elem);
      return "using(" + Expr(statement->expr) + ") " + Block(statement->block);
    }
    // Unknown kinds print as "?" followed by the kind's number.
    default: return "?" + std::to_string(elem->GetKind());
  }
}

// Only CCompileException pointers are caught. held takes the thrown object, so it is released when
// the handler ends, after its fields have been copied. Other exceptions pass through, and an
// action that returns normally gives nullopt.
std::optional<CompileError> CaptureError(const std::function<void()>& action) {
  try {
    action();
  } catch (CCompileException* error) {
    sobject<CCompileException> held(error);
    return CompileError{error->GetLine(), error->GetColumn(), error->GetMessage().c_str()};
  }
  return std::nullopt;
}
