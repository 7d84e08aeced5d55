// Generation of blocks and statements, with the scopes of blocks and the placement checks.
#include <utility>

#include "script/compiler/code_generator.h"
#include "script/compiler/messages.h"
#include "script/runtime/compile_exception.h"
#include "script/runtime/meta_branch.h"
#include "script/runtime/meta_guard.h"
#include "script/runtime/meta_jump.h"
#include "script/runtime/meta_loop.h"

namespace {

// Message prefixes handed to Declare when a var is declared inside a block, the one place this
// file declares a var.
const DeclarationMessages kLocalMessages{{u"变量名太长：", nullptr}, {u"变量名已定义：", nullptr}};

// Throws a compile error at the token's line and column, whose text is the prefix followed by up
// to kParserExcerpt bytes of source from the token's cursor; it never returns, so callers need no
// code after it.
[[noreturn]] void RefuseAt(const IToken& token, const sstring& prefix) {
  ThrowNear(token.line, token.column, prefix, token.cursor, kParserExcerpt);
}

// Counts the loop bodies that enclose the statements being generated.
class LoopBody {
 public:
  // Raises the shared counter on entry and lowers it when the object dies, so the depth is
  // restored both on a normal return and when generation throws; copying is deleted so no copy can
  // lower it a second time.
  explicit LoopBody(int32_t& depth) : depth_(depth) { ++depth_; }
  ~LoopBody() { --depth_; }
  LoopBody(const LoopBody&) = delete;
  LoopBody& operator=(const LoopBody&) = delete;

 private:
  // Refers to the builder's counter, which must outlive this object.
  int32_t& depth_;
};

}  // namespace

// Items are generated in source order into one frame, so a block var is in the symbol table for
// the statements after it and not for those before; with newScope false nothing is pushed, the
// items join the enclosing scope and their vars are not declared here.
std::unique_ptr<CMetaFrame> TTreeBuilderEx::GenerateBlock(bool newScope, sobject<IElemBlock> block) {
  // The guard pops the block's scope also when a refusal passes.
  std::unique_ptr<ScopeGuard> scope;
  if (newScope) {
    symbols->PushScope();
    scope = std::make_unique<ScopeGuard>(symbols.get());
  }
  auto frame = std::make_unique<CMetaFrame>();
  for (IElem* item : block->items) GenerateStatement(item, newScope, *frame);
  return frame;
}

// Dispatches on the element kind; most generators return a node that is added here, while foreach,
// select and try add their node to the frame themselves before generating its parts.
void TTreeBuilderEx::GenerateStatement(IElem* element, bool newScope, CMetaFrame& frame) {
  switch (element->GetKind()) {
    case EK_VAR: {
      auto* var = static_cast<IElemVar*>(element);
      // The page's own vars were declared with the module; a block declares its own here,
      // before the initialiser, which may name the variable itself.
      if (newScope) Declare(var->name, SK_VAR, var, var->token, kLocalMessages);
      frame.AddStatement(GenerateVar(var));
      return;
    }
    case EK_IF: frame.AddStatement(GenerateIf(static_cast<IElemIf*>(element))); return;
    case EK_FOR: frame.AddStatement(GenerateFor(static_cast<IElemFor*>(element))); return;
    case EK_WHILE: frame.AddStatement(GenerateWhile(static_cast<IElemWhile*>(element))); return;
    case EK_FOREACH: GenerateEach(static_cast<IElemForeach*>(element), frame); return;
    case EK_SELECT: GenerateSelect(static_cast<IElemSelect*>(element), frame); return;
    case EK_BREAK: frame.AddStatement(GenerateJump(EK_BREAK, static_cast<IElemBreak*>(element)->token)); return;
    case EK_CONTINUE:
      frame.AddStatement(GenerateJump(EK_CONTINUE, static_cast<IElemContinue*>(element)->token));
      return;
    case EK_RETURN: {
      auto* statement = static_cast<IElemReturn*>(element);
      frame.AddStatement(GenerateExit(EK_RETURN, statement->token, statement->expr));
      return;
    }
    case EK_THROW: {
      auto* statement = static_cast<IElemThrow*>(element);
      frame.AddStatement(GenerateExit(EK_THROW, statement->token, statement->expr));
      return;
    }
    case EK_TRY: GenerateTry(static_cast<IElemTry*>(element), frame); return;
    case EK_EXPR: {
      auto* expr = static_cast<IElemExpr*>(element);
      // An empty statement (a lone ";") makes no node.
      if (std::unique_ptr<CMetaExpr> node = GenerateExpression(expr)) frame.AddStatement(std::move(node));
      return;
    }
    case EK_USING: frame.AddStatement(GenerateUsing(static_cast<IElemUsing*>(element))); return;
    default: return;  // nothing else stands in a block
  }
}

std::unique_ptr<CMetaVar> TTreeBuilderEx::GenerateVar(const sobject<IElemVar>& var) {
  auto generated = std::make_unique<CMetaVar>();
  generated->SetName(StringIndex(var->name));
  generated->SetInitializer(GenerateExpression(var->expr));
  return generated;
}

// Same shape as GenerateVar, with the argument's default value as the initialiser.
std::unique_ptr<CMetaVar> TTreeBuilderEx::GenerateArgVar(const sobject<IElemArg>& arg) {
  auto generated = std::make_unique<CMetaVar>();
  generated->SetName(StringIndex(arg->name));
  generated->SetInitializer(GenerateExpression(arg->defaultValue));
  return generated;
}

// The condition is generated in the enclosing scope; the then and else blocks each get a scope of
// their own, so a var declared in one is not visible in the other.
std::unique_ptr<CMetaObject> TTreeBuilderEx::GenerateIf(IElemIf* statement) {
  auto generated = std::make_unique<CMetaIf>();
  generated->SetCondition(GenerateExpression(statement->cond));
  generated->SetThenBlock(GenerateBlock(true, statement->thenBlock));
  // The parser always gives an else part, so an if without one gets an empty block.
  auto elsePart = std::make_unique<CMetaElse>();
  elsePart->SetBlock(GenerateBlock(true, statement->elsePart->block));
  generated->SetElse(std::move(elsePart));
  return generated;
}

// The counter is raised only while the body is generated, so break and continue in the body pass
// the check in GenerateJump; for a while inside a while it is 2 in the inner body and back to 1
// after it.
std::unique_ptr<CMetaFrame> TTreeBuilderEx::GenerateLoopBody(const sobject<IElemBlock>& block) {
  LoopBody body(loopDepth);
  return GenerateBlock(true, block);
}

// Initialiser, condition and step are expressions generated in the enclosing scope; only the body
// gets a new scope and counts as a loop body.
std::unique_ptr<CMetaObject> TTreeBuilderEx::GenerateFor(IElemFor* loop) {
  auto generated = std::make_unique<CMetaFor>();
  // An empty condition stays absent, which the loop reads as true.
  generated->SetInitializer(GenerateExpression(loop->init));
  generated->SetCondition(GenerateExpression(loop->cond));
  generated->SetStep(GenerateExpression(loop->step));
  generated->SetBody(GenerateLoopBody(loop->block));
  return generated;
}

std::unique_ptr<CMetaObject> TTreeBuilderEx::GenerateWhile(IElemWhile* loop) {
  auto generated = std::make_unique<CMetaWhile>();
  // A nonzero isDo marks a do loop, whose condition is tested after the body.
  generated->SetPostTest(loop->isDo != 0);
  generated->SetCondition(GenerateExpression(loop->cond));
  generated->SetBody(GenerateLoopBody(loop->block));
  return generated;
}

// The each and catch variables hide what encloses them, so only their length is checked.
void TTreeBuilderEx::DeclareScopedName(const sstring& name, IElem* element, const IToken& token) {
  // A name of exactly kMaxNameLength bytes passes; one byte more is refused at the token.
  if (name.GetLength() > kMaxNameLength) {
    RefuseAt(token, sstring::ConcatText("名称太长", name.c_str()).AppendText(",near:"));
  }
  // Declared in the scope the caller pushed just before, so it hides an outer name of the same
  // spelling and goes away with that scope.
  DeclareSymbol(name, SK_LOCAL, element);
}

// The node joins the frame before its parts are generated and is filled through the raw pointer,
// which stays valid because the frame now owns it; the loop variable's scope encloses the body's
// own scope pushed by GenerateBlock.
void TTreeBuilderEx::GenerateEach(IElemForeach* loop, CMetaFrame& frame) {
  auto owned = std::make_unique<CMetaEach>();
  CMetaEach* generated = owned.get();
  frame.AddStatement(std::move(owned));
  generated->SetName(StringIndex(loop->name));
  // The collection is generated before the loop variable exists.
  generated->SetCollection(GenerateExpression(loop->expr));
  symbols->PushScope();
  ScopeGuard scope(symbols.get());
  DeclareScopedName(loop->name, loop, loop->token);
  generated->SetBody(GenerateLoopBody(loop->block));
}

// Two passes: every case that is not else is added in source order, then the else branch is set,
// so the generated order does not depend on where the else stood; each case block gets its own
// scope.
void TTreeBuilderEx::GenerateSelect(IElemSelect* select, CMetaFrame& frame) {
  auto owned = std::make_unique<CMetaSelect>();
  CMetaSelect* generated = owned.get();
  frame.AddStatement(std::move(owned));
  generated->SetSubject(GenerateExpression(select->expr));
  for (IElemCase* branch : select->cases) {
    if (branch->isElse) continue;
    auto entry = std::make_unique<CMetaCase>();
    CMetaCase* added = entry.get();
    generated->AddCase(std::move(entry));
    added->SetValue(GenerateExpression(branch->expr));
    added->SetBlock(GenerateBlock(true, branch->block));
  }
  for (IElemCase* branch : select->cases) {
    if (!branch->isElse) continue;
    auto elsePart = std::make_unique<CMetaElse>();
    elsePart->SetBlock(GenerateBlock(true, branch->block));
    generated->SetElse(std::move(elsePart));
  }
}

// The try block is generated before the catch scope is pushed, so the catch name is not visible in
// it; catchPart must be set, as it is read without a check.
void TTreeBuilderEx::GenerateTry(IElemTry* statement, CMetaFrame& frame) {
  auto owned = std::make_unique<CMetaTry>();
  CMetaTry* generated = owned.get();
  frame.AddStatement(std::move(owned));
  generated->SetBlock(GenerateBlock(true, statement->block));
  IElemCatch* handler = statement->catchPart.get();
  symbols->PushScope();
  ScopeGuard scope(symbols.get());
  DeclareScopedName(handler->name, handler, handler->token);
  // The parser put the caught value's var first in the block; the try binds it.
  generated->SetCatchBlock(GenerateBlock(true, handler->block));
  generated->SetName(StringIndex(handler->name));
}

std::unique_ptr<CMetaObject> TTreeBuilderEx::GenerateUsing(IElemUsing* statement) {
  auto generated = std::make_unique<CMetaUsing>();
  generated->SetExpression(GenerateExpression(statement->expr));
  generated->SetBlock(GenerateBlock(true, statement->block));
  return generated;
}

// Only loop bodies raise loopDepth, so a break inside a select case or an if is accepted only when
// some loop body encloses it.
std::unique_ptr<CMetaObject> TTreeBuilderEx::GenerateJump(int32_t kind, const IToken& token) {
  const bool isBreak = kind == EK_BREAK;
  if (loopDepth < 1) {
    RefuseAt(token, isBreak ? "break muse be in loop block,near:" : "continue muse be in loop block,near:");
  }
  if (isBreak) return std::make_unique<CMetaBreak>();
  return std::make_unique<CMetaContinue>();
}

std::unique_ptr<CMetaObject> TTreeBuilderEx::GenerateExit(int32_t kind, const IToken& token,
                                                          const sobject<IElemExpr>& value) {
  // Only the page's main block runs with the page scope alone.
  if (symbols->GetScopeCount() == 1) RefuseAt(token, "return muse be in function,near:");
  // A throw is refused at page level with the same message as a return; past that check, any kind
  // other than EK_RETURN makes a throw node.
  if (kind == EK_RETURN) {
    auto generated = std::make_unique<CMetaReturn>();
    generated->SetValue(GenerateExpression(value));
    return generated;
  }
  auto generated = std::make_unique<CMetaThrow>();
  generated->SetValue(GenerateExpression(value));
  return generated;
}
