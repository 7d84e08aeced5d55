// Generation of expressions: what each name means, the node of each operator, and calls.
#include <cstring>
#include <utility>

#include "common/script_exception.h"
#include "script/compiler/code_generator.h"
#include "script/compiler/messages.h"
#include "script/compiler/name_lookup.h"
#include "script/runtime/compile_exception.h"
#include "script/runtime/meta_expr_call.h"
#include "script/runtime/meta_expr_operator.h"
#include "script/runtime/meta_expr_access.h"
#include "script/runtime/meta_expr_value.h"

namespace {

// "wrong expr near:" quotes more of the source than the other messages.
constexpr int32_t kWrongExprExcerpt = 100;

// An empty item yields a default token, so callers can read text and position without a null
// check.
const IToken& TokenOf(const IExprItem* item) {
  static const IToken kNoToken;
  return item ? item->token : kNoToken;
}

sstring TextOf(const IExprItem* item) { return TokenText(TokenOf(item)); }

[[noreturn]] void RefuseAt(const IToken& token, const sstring& message) {
  ThrowCompileError(token.line, token.column, message);
}

std::unique_ptr<CMetaExpr> MakeLiteral(const _vm_data& value) {
  auto literal = std::make_unique<CMetaExprLiteral>();
  literal->SetValue(value);
  return literal;
}

// Null, this and super are object values told apart by their marker.
std::unique_ptr<CMetaExpr> ObjectLiteral(uint64_t marker) { return MakeLiteral(MakeVm(VT_OBJECT, marker)); }

bool IsStringLiteral(const IExprItem* item) {
  return item && item->token.kind == TK_LITERAL && item->token.value.type == VT_STRING;
}

// 0 + x, 0L + x, 0.0 + x, '\0' + x and "" + x convert x to the literal's type.
bool IsCastLiteral(const IExprItem* item) {
  if (!item || item->token.kind != TK_LITERAL) return false;
  const _vm_data& v = item->token.value;
  switch (v.type) {
    case VT_CHAR: return v.c == 0;
    case VT_INT: return v.i == 0;
    case VT_LONG: return v.l == 0;
    case VT_DOUBLE: return v.d == 0.0;
    // The test compares decoded text, so only an empty string literal qualifies: "" + 5 casts 5 to
    // a string.
    case VT_STRING: return TokenText(item->token).empty();
    default: return false;
  }
}

}  // namespace

std::unique_ptr<CMetaExpr> TTreeBuilderEx::GenerateExpression(const sobject<IElemExpr>& expr) {
  return GenerateExprItem(expr->root.get());
}

// Dispatches on the token kind; a null item or any other kind yields no node. A folded item is
// already TK_LITERAL, so its children are not generated.
std::unique_ptr<CMetaExpr> TTreeBuilderEx::GenerateExprItem(const IExprItem* item) {
  if (!item) return nullptr;
  switch (item->token.kind) {
    case TK_TEXT: return GenerateText(item);
    case TK_IDENTITY: return GenerateIdentifier(item);
    case TK_LITERAL: return GenerateLiteral(item);
    case TK_OPERATOR: return GenerateOperator(item);
    case TK_SEPERATOR: return GenerateSeparator(item);
    case TK_KEY: return GenerateKeyword(item);
    default: return nullptr;
  }
}

// Page text is written by the native "echo" when the page runs.
std::unique_ptr<CMetaExpr> TTreeBuilderEx::GenerateText(const IExprItem* item) {
  // The text goes in by its StringIndex as the only argument of a call to echo.
  auto call = std::make_unique<CMetaExprCall>();
  call->SetName(StringIndex("echo"));
  auto text = std::make_unique<CMetaExprString>();
  text->SetName(StringIndex(TokenText(item->token)));
  call->AddArgument(std::move(text));
  return call;
}

std::unique_ptr<CMetaExpr> TTreeBuilderEx::GenerateLiteral(const IExprItem* item) {
  // Non-string values are carried in the node itself; strings go through StringIndex by their
  // text.
  if (item->token.value.type != VT_STRING) return MakeLiteral(item->token.value);
  auto text = std::make_unique<CMetaExprString>();
  text->SetName(StringIndex(TokenText(item->token)));
  return text;
}

std::unique_ptr<CMetaExpr> TTreeBuilderEx::GenerateKeyword(const IExprItem* item) {
  switch (item->token.keyword) {
    case KW_TRUE: return MakeLiteral(VmBool(true));
    case KW_FALSE: return MakeLiteral(VmBool(false));
    case KW_NULL: return ObjectLiteral(OBJ_NULL);
    case KW_THIS: return ObjectLiteral(OBJ_THIS);
    case KW_SUPER: return ObjectLiteral(OBJ_SUPER);
    // Keywords other than these five have no value here.
    default: RefuseAt(item->token, sstring::ConcatHolder("unexpected key:", TokenText(item->token)));
  }
}

std::unique_ptr<CMetaExpr> TTreeBuilderEx::GenerateIdentifier(const IExprItem* item) {
  sstring name = TokenText(item->token);
  // A predefined object is read like a variable; the run finds it when no frame holds the name.
  if (IsDefinedVariable(name) || IsPredefinedObject(registry_, name)) {
    auto read = std::make_unique<CMetaExprLocalVar>();
    read->SetName(StringIndex(name));
    return read;
  }
  if (IsMemberVariable(name)) {
    auto read = std::make_unique<CMetaExprGetProp>();
    read->SetName(StringIndex(name));
    read->SetObject(ObjectLiteral(OBJ_THIS));
    return read;
  }
  RefuseAt(item->token, sstring::ConcatHolder("undefined var:", name));
}

std::unique_ptr<CMetaExpr> TTreeBuilderEx::GenerateOperator(const IExprItem* item) {
  sstring text = TokenText(item->token);
  // Plain '=' is picked out by its text before any operator code is looked up.
  if (text.Equals("=")) return GenerateAssignment(item);
  const int32_t code = OperatorCodeOf(text);
  // The codes OP_LT to OP_NE become a compare node; every other operator goes on to a cast or a
  // compute node.
  if (code >= OP_LT && code <= OP_NE) {
    auto compare = std::make_unique<CMetaExprCompare>();
    compare->SetOperator(code);
    compare->SetLeft(GenerateExprItem(item->left.get()));
    compare->SetRight(GenerateExprItem(item->right.get()));
    return compare;
  }
  // Only a cast literal on the left converts: 0 + x casts x to int, while x + 0 stays an addition.
  if (code == OP_ADD && IsCastLiteral(item->left.get())) {
    auto cast = std::make_unique<CMetaExprCast>();
    cast->SetTargetType(item->left->token.value.type);
    cast->SetValue(GenerateExprItem(item->right.get()));
    return cast;
  }
  if (code == 0) {
    // A compound assignment inside an expression: the parser rewrites only the root one.
    sstring message = sstring::ConcatHolder("wrong expr near:", Excerpt(item->token.cursor, kWrongExprExcerpt));
    // Unlike the other refusals, this one carries no line or column, only the excerpt.
    ThrowError(message.c_str());
  }
  // Unary operators come here too, with an empty left side: !a gives a compute node with no left
  // and a on the right.
  auto compute = std::make_unique<CMetaExprCompute>();
  compute->SetOperator(code);
  compute->SetLeft(GenerateExprItem(item->left.get()));
  compute->SetRight(GenerateExprItem(item->right.get()));
  return compute;
}

std::unique_ptr<CMetaExpr> TTreeBuilderEx::GenerateAssignment(const IExprItem* item) {
  const IExprItem* target = item->left.get();
  // a[i] = v stores through the index item, whose left is the collection and whose right is the
  // index.
  if (target && IsSeparatorToken(target->token, "[")) {
    auto store = std::make_unique<CMetaExprArraySet>();
    store->SetCollection(GenerateExprItem(target->left.get()));
    store->SetIndex(GenerateExprItem(target->right.get()));
    store->SetValue(GenerateExprItem(item->right.get()));
    return store;
  }
  // o.p = v takes the property name from the text of the dot's right item.
  if (target && IsSeparatorToken(target->token, ".")) {
    auto store = std::make_unique<CMetaExprSetProp>();
    store->SetName(StringIndex(TextOf(target->right.get())));
    store->SetObject(GenerateExprItem(target->left.get()));
    store->SetValue(GenerateExprItem(item->right.get()));
    return store;
  }
  const IToken& at = TokenOf(target);
  sstring name = TokenText(at);
  // Checked first: a var of the same name does not make a predefined object assignable.
  if (IsPredefinedObject(registry_, name)) {
    RefuseAt(at, sstring::ConcatHolder("assign to internal var is not allowed:", name));
  }
  // Local and page variables are stored directly; a member is set as a property of this.
  if (IsDefinedVariable(name)) {
    auto store = std::make_unique<CMetaExprAssignLocal>();
    store->SetName(StringIndex(name));
    store->SetValue(GenerateExprItem(item->right.get()));
    return store;
  }
  if (IsMemberVariable(name)) {
    auto store = std::make_unique<CMetaExprSetProp>();
    store->SetName(StringIndex(name));
    store->SetObject(ObjectLiteral(OBJ_THIS));
    store->SetValue(GenerateExprItem(item->right.get()));
    return store;
  }
  RefuseAt(at, sstring::ConcatHolder("undefined var:", name));
}

std::unique_ptr<CMetaExpr> TTreeBuilderEx::GenerateSeparator(const IExprItem* item) {
  // Call marks are checked before the separator itself, since a call '(' is a separator too.
  if (item->token.callMark == 1 || item->token.callMark == 2) return GenerateCall(item);
  switch (item->token.separator) {
    // o.p reads the property named by the text of the right item, which is never generated itself.
    case SEP_DOT: {
      auto read = std::make_unique<CMetaExprGetProp>();
      read->SetName(StringIndex(TextOf(item->right.get())));
      read->SetObject(GenerateExprItem(item->left.get()));
      return read;
    }
    case SEP_LBRACKET: {
      auto read = std::make_unique<CMetaExprArrayGet>();
      read->SetCollection(GenerateExprItem(item->left.get()));
      read->SetIndex(GenerateExprItem(item->right.get()));
      return read;
    }
    // For c ? a : b the postfix is c a b : ? because ':' binds tighter. So '?' holds c on the left
    // and the ':' of a and b on the right.
    case SEP_QUESTION: {
      // The right item is taken to be the ":" of the two values.
      const IExprItem* values = item->right.get();
      auto choice = std::make_unique<CMetaExprQuestion>();
      choice->SetCondition(GenerateExprItem(item->left.get()));
      choice->SetWhenTrue(GenerateExprItem(values ? values->left.get() : nullptr));
      choice->SetWhenFalse(GenerateExprItem(values ? values->right.get() : nullptr));
      return choice;
    }
    // Any other separator standing alone, such as a comma outside call arguments, is refused.
    default: RefuseAt(item->token, sstring::ConcatHolder("unexpected seperator:", TokenText(item->token)));
  }
}

template <class Call>
void TTreeBuilderEx::GenerateArguments(const IExprItem* item, Call& call) {
  // f() has no argument item. For mark 2, the comma tree is flattened and each argument is
  // generated in source order.
  if (item->token.callMark != 2) return;
  ExprItemList arguments;
  CollectArguments(item->right.get(), arguments);
  for (IExprItem* argument : arguments) call.AddArgument(GenerateExprItem(argument));
}

std::unique_ptr<CMetaExpr> TTreeBuilderEx::GenerateCall(const IExprItem* item) {
  const IExprItem* callee = item->left.get();
  // o.f(x) arrives as a call '(' whose left is the dot of o and f.
  if (callee && IsSeparatorToken(callee->token, ".")) return GenerateReceiverCall(item);
  return GenerateFunctionCall(item);
}

// Methods called through a receiver are found when the page runs.
std::unique_ptr<CMetaExpr> TTreeBuilderEx::GenerateReceiverCall(const IExprItem* item) {
  const IExprItem* callee = item->left.get();
  const IExprItem* receiver = callee->left.get();
  auto call = std::make_unique<CMetaExprObjectCall>();
  call->SetName(StringIndex(TextOf(callee->right.get())));
  GenerateArguments(item, *call);
  // A receiver that is not a literal is generated like any other expression.
  if (!receiver || receiver->token.kind != TK_LITERAL) {
    call->SetTarget(GenerateExprItem(receiver));
    return call;
  }
  const _vm_data& value = receiver->token.value;
  // A literal receiver must be an object other than null, so a number literal or null is refused
  // here. Any other object marker is passed on as an object literal.
  if (value.type != VT_OBJECT) RefuseAt(receiver->token, "lvalue must be object type");
  if (value.raw == OBJ_NULL) RefuseAt(receiver->token, "call to null object");
  call->SetTarget(ObjectLiteral(value.raw));
  return call;
}

std::unique_ptr<CMetaExpr> TTreeBuilderEx::GenerateFunctionCall(const IExprItem* item) {
  // Names are tried in order: delete, new, methods of the class chain, natives, then the page's
  // functions.
  const IToken& at = TokenOf(item->left.get());
  sstring name = TokenText(at);
  if (name.Equals("delete")) RefuseAt(at, "call to delete is not allowed");
  if (name.Equals("new")) {
    auto call = std::make_unique<CMetaExprCall>();
    call->SetName(StringIndex(name));
    CheckNewClass(item);
    GenerateArguments(item, *call);
    return call;
  }
  // Methods shadow natives, and natives shadow the page's functions.
  if (IsMemberFunction(name)) {
    auto call = std::make_unique<CMetaExprObjectCall>();
    call->SetName(StringIndex(name));
    call->SetTarget(ObjectLiteral(OBJ_THIS));
    GenerateArguments(item, *call);
    return call;
  }
  if (IsNativeFunction(registry_, name)) {
    // halt becomes its own node; any arguments are not generated.
    if (name.Equals("halt")) return std::make_unique<CMetaExprHalt>();
    auto call = std::make_unique<CMetaExprCall>();
    call->SetName(StringIndex(name));
    GenerateArguments(item, *call);
    return call;
  }
  // A page function is called by name through a module call node.
  if (FindFunction(elemModule.get(), name.c_str())) {
    auto call = std::make_unique<CMetaExprModuleCall>();
    call->SetName(StringIndex(name));
    GenerateArguments(item, *call);
    return call;
  }
  sstring prefix = sstring::ConcatHolder("function undefined:", name).AppendText(",near:");
  ThrowNear(at.line, at.column, prefix, at.cursor, kParserExcerpt);
}

// new("C") must name a class of the page; a class named by a variable is found at run time.
void TTreeBuilderEx::CheckNewClass(const IExprItem* item) {
  // new() without arguments, or with a first argument that is not a string literal, is left to run
  // time.
  if (item->token.callMark != 2) return;
  ExprItemList arguments;
  CollectArguments(item->right.get(), arguments);
  if (arguments.GetCount() == 0 || !IsStringLiteral(arguments[0])) return;
  const IToken& first = arguments[0]->token;
  sstring className = TokenText(first);
  // new("C") passes when C is declared as a class. GenerateModule declares every class before
  // generating any code, so the order of classes in the page does not matter.
  if (symbols->Find(className, SK_CLASS, 0)) return;
  sstring message = sstring::ConcatText("class ", className.c_str()).AppendText(" not defined,near:");
  message.AppendString(Excerpt(first.cursor, kParserExcerpt));
  ThrowError(message.c_str());
}

bool TTreeBuilderEx::IsDefinedVariable(const sstring& name) const {
  // A name counts when it is declared as a page variable or as a local, parameters included.
  return symbols->Find(name, SK_VAR, 0) || symbols->Find(name, SK_LOCAL, 0);
}

// The next level of the class walk; none at a class without a base, based on itself or on
// a class the page lacks.
const IElemClass* TTreeBuilderEx::BaseClassOf(const IElemClass* level) const {
  // A class named as its own base ends the walk; longer loops are refused by
  // RefuseInheritanceCycles before any class is generated.
  if (level->baseName.empty() || level->baseName.Equals(level->name.c_str())) return nullptr;
  return FindClass(elemModule.get(), level->baseName.c_str()).get();
}

bool TTreeBuilderEx::IsMemberVariable(const sstring& name) const {
  // Outside a class currentClass is empty and the loop finds nothing; inside one, private
  // variables of every base count as well.
  for (const IElemClass* level = currentClass.get(); level; level = BaseClassOf(level)) {
    for (IElemVar* var : level->publicVars) {
      if (var->name.Equals(name.c_str())) return true;
    }
    for (IElemVar* var : level->privateVars) {
      if (var->name.Equals(name.c_str())) return true;
    }
  }
  return false;
}

// At each level, public methods are checked first; a private method matches only on the current
// class.
bool TTreeBuilderEx::IsMemberFunction(const sstring& name) const {
  for (const IElemClass* level = currentClass.get(); level; level = BaseClassOf(level)) {
    for (IElemFunction* function : level->publicFunctions) {
      if (function->name.Equals(name.c_str())) return true;
    }
    for (IElemFunction* function : level->privateFunctions) {
      if (!function->name.Equals(name.c_str())) continue;
      if (level == currentClass.get()) return true;
      // A private method of a base, met before any public one of the same name, is refused. For
      // example, if B has a private f and A extends B, then f() in A is an error.
      sstring message = sstring::ConcatHolder("parent private member function is not accessable: call Func=", name);
      message.AppendText(" at class=").AppendString(currentClass->name);
      ThrowCompileError(0, 0, message);
    }
  }
  return false;
}
