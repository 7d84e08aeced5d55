// Construction of the syntax elements: every expression and block holder starts filled.
#include "script/compiler/elements.h"

#include <cstring>

// An empty expression is a fresh IElemExpr with neither tokens nor root, for which IsEmpty answers
// true.
void ResetToEmptyExpr(sobject<IElemExpr>& holder) { ResetToNew(holder); }

IElemVar::IElemVar() : IElem(EK_VAR) { ResetToEmptyExpr(expr); }

IElemElse::IElemElse() : IElem(EK_ELSE) { ResetToNew(block); }

IElemIf::IElemIf() : IElem(EK_IF) {
  ResetToEmptyExpr(cond);
  ResetToNew(thenBlock);
  ResetToNew(elsePart);
  // The back pointer to the if is not counted, so the if holds the else without a reference cycle.
  elsePart->owner = this;
}

// Each of the three clauses starts as an empty expression, so a loop with omitted clauses still
// holds one for each.
IElemFor::IElemFor() : IElem(EK_FOR) {
  ResetToEmptyExpr(init);
  ResetToEmptyExpr(cond);
  ResetToEmptyExpr(step);
  ResetToNew(block);
}

IElemWhile::IElemWhile() : IElem(EK_WHILE) {
  ResetToEmptyExpr(cond);
  ResetToNew(block);
}

IElemForeach::IElemForeach() : IElem(EK_FOREACH) {
  ResetToEmptyExpr(expr);
  ResetToNew(block);
}

IElemCase::IElemCase() : IElem(EK_CASE) {
  ResetToEmptyExpr(expr);
  ResetToNew(block);
}

IElemSelect::IElemSelect() : IElem(EK_SELECT) { ResetToEmptyExpr(expr); }

IElemReturn::IElemReturn() : IElem(EK_RETURN) { ResetToEmptyExpr(expr); }

IElemCatch::IElemCatch() : IElem(EK_CATCH) { ResetToNew(block); }

IElemTry::IElemTry() : IElem(EK_TRY) {
  ResetToNew(block);
  ResetToNew(catchPart);
  // As with if and else, the catch points back at its try without a counted reference.
  catchPart->owner = this;
}

IElemThrow::IElemThrow() : IElem(EK_THROW) { ResetToEmptyExpr(expr); }

IElemArg::IElemArg() : IElem(EK_ARG) { ResetToEmptyExpr(defaultValue); }

IElemFunction::IElemFunction() : IElem(EK_FUNCTION) { ResetToNew(body); }

sobject<IElemFunction> IElemClass::FindNew() const {
  for (IElemFunction* function : publicFunctions) {
    // Empty names are skipped. strcmp makes the match exact and case-sensitive, so "New" is not
    // found.
    if (!function->name.empty() && std::strcmp(function->name.c_str(), "new") == 0) {
      return sobject<IElemFunction>(function);
    }
  }
  // An empty holder when no public function is named "new".
  return sobject<IElemFunction>();
}

// The main block starts with no items, so a page without top-level statements still has one.
IElemModule::IElemModule() : IElem(EK_MODULE) { ResetToNew(main); }

IElemUsing::IElemUsing() : IElem(EK_USING) {
  ResetToEmptyExpr(expr);
  ResetToNew(block);
}
