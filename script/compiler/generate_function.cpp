// Generation of module functions and methods: parameters with their defaults, and the body.
#include "script/compiler/code_generator.h"
#include "script/runtime/compile_exception.h"
#include "script/runtime/meta_expr_value.h"

namespace {

const DeclarationMessages kArgumentMessages{{nullptr, "参数名太长："}, {nullptr, "名称已定义："}};

// A default must be a constant that needs no object: a number, a character, a bool or null.
void CheckDefault(const CMetaVar& parameter, const IToken& functionToken) {
  const CMetaExpr* initializer = parameter.GetInitializer();
  if (!initializer) return;
  if (initializer->GetMetaType() != MT_EXPR_LITERAL) {
    ThrowCompileError(functionToken.line, functionToken.column, "参数缺省值必须是常量表达式");
  }
  const _vm_data& value = static_cast<const CMetaExprLiteral*>(initializer)->GetValue();
  if (value.type == VT_OBJECT && value.raw != 0) {
    ThrowCompileError(functionToken.line, functionToken.column, "参数缺省不可以是this或super");
  }
}

}  // namespace

std::unique_ptr<CMetaFunction> TTreeBuilderEx::GenerateFunction(sobject<IElemFunction> function) {
  auto generated = std::make_unique<CMetaFunction>();
  symbols->PushScope();
  // break and continue count only the loops of this function.
  loopDepth = 0;
  generated->SetName(StringIndex(function->name));
  for (IElemArg* arg : function->args) {
    Declare(arg->name, SK_LOCAL, arg, arg->token, kArgumentMessages);
    // The default is generated with the arguments up to this one declared.
    std::unique_ptr<CMetaVar> parameter = GenerateArgVar(arg);
    CheckDefault(*parameter, function->token);
    generated->AddParameter(std::move(parameter));
  }
  generated->SetBody(GenerateBlock(true, function->body));
  symbols->PopScope();
  return generated;
}
