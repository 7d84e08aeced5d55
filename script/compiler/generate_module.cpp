// Generation of the module from the page, and of each class with its members.
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "script/compiler/code_generator.h"
#include "script/compiler/messages.h"
#include "script/compiler/name_lookup.h"
#include "script/runtime/compile_exception.h"
#include "script/runtime/text_less.h"

namespace {

// Every compiled module starts its string table with these, used or not.
const char* const kReservedNames[] = {"new", "delete", "__each", "__endofeach", "__eachnext", "__eachvalue"};

// The maps keep their own copy of each name, apart from the syntax tree's.
sstring KeyOf(const sstring& name) { return sstring(name.c_str()); }

const DeclarationMessages kPageVarMessages{{u"变量名太长：", nullptr}, {u"变量名已定义：", nullptr}};
const DeclarationMessages kFunctionMessages{{u"函数名太长：", nullptr}, {u"函数名已定义：", nullptr}};
const DeclarationMessages kClassMessages{{nullptr, "类名太长："}, {nullptr, "类名已定义："}};
const DeclarationMessages kMemberMessages{{u"变量名太长：", nullptr}, {nullptr, "名称已定义："}};
const DeclarationMessages kMethodMessages{{nullptr, "函数名太长："}, {nullptr, "名称已定义："}};

}  // namespace

void TTreeBuilderEx::GenerateModule(sobject<IElemModule> page) {
  elemModule = page;
  module = new CMetaModule;
  symbols = new ISymbolTable;
  for (const char* name : kReservedNames) StringIndex(name);
  symbols->PushScope();

  // Every top-level name is known before any code is generated, whatever the source order.
  for (IElem* item : page->main->items) {
    if (item->GetKind() != EK_VAR) continue;
    auto* var = static_cast<IElemVar*>(item);
    Declare(var->name, SK_VAR, var, var->token, kPageVarMessages);
  }
  for (IElemFunction* function : page->functions) {
    Declare(function->name, SK_FUNCTION, function, function->token, kFunctionMessages);
  }
  for (IElemClass* cls : page->classes) {
    Declare(cls->name, SK_CLASS, cls, cls->token, kClassMessages);
  }
  RefuseInheritanceCycles();

  for (IElemClass* cls : page->classes) {
    currentClass = cls;
    std::unique_ptr<CMetaClass> generated = GenerateClass(cls);
    module->Classes()[KeyOf(cls->name)] = std::move(generated);
    currentClass.Reset();
  }
  for (IElemFunction* function : page->functions) {
    std::unique_ptr<CMetaFunction> generated = GenerateFunction(function);
    module->Functions()[KeyOf(function->name)] = std::move(generated);
  }
  module->SetMainFrame(GenerateBlock(false, page->main));
  BuildStringTable();
  symbols->PopScope();
}

// A chain of bases that comes back to where it started would never end when an instance is built.
// The first class in source order that lies on such a loop is refused. Each class's base is
// found once through a map, and each chain is walked only as far as classes not yet walked.
void TTreeBuilderEx::RefuseInheritanceCycles() const {
  const sobjarray<IElemClass>& classes = elemModule->classes;
  const int32_t count = classes.GetCount();
  // The first class of each name, as a search of the list finds it.
  std::map<const char*, int32_t, TextLess> byName;
  for (int32_t i = 0; i < count; ++i) byName.emplace(classes[i]->name.c_str(), i);
  std::vector<int32_t> base(count, -1);
  for (int32_t i = 0; i < count; ++i) {
    auto found = byName.find(classes[i]->baseName.c_str());
    if (found != byName.end()) base[i] = found->second;
  }
  enum : uint8_t { kUnwalked, kOnPath, kWalked };
  std::vector<uint8_t> state(count, kUnwalked);
  std::vector<bool> onLoop(count, false);
  std::vector<int32_t> path;
  for (int32_t start = 0; start < count; ++start) {
    path.clear();
    int32_t at = start;
    for (; at >= 0 && state[at] == kUnwalked; at = base[at]) {
      state[at] = kOnPath;
      path.push_back(at);
    }
    // A chain that meets its own path closes a loop from that class on.
    if (at >= 0 && state[at] == kOnPath) {
      for (auto it = path.rbegin(); it != path.rend(); ++it) {
        onLoop[*it] = true;
        if (*it == at) break;
      }
    }
    for (int32_t walked : path) state[walked] = kWalked;
  }
  for (int32_t i = 0; i < count; ++i) {
    if (!onLoop[i]) continue;
    const IElemClass* cls = classes[i];
    sstring prefix = sstring::ConcatText("class ", cls->name.c_str()).AppendText(" inherits itself,near:");
    ThrowNear(cls->token.line, cls->token.column, prefix, cls->token.cursor, kParserExcerpt);
  }
}

std::unique_ptr<CMetaClass> TTreeBuilderEx::GenerateClass(sobject<IElemClass> cls) {
  auto generated = std::make_unique<CMetaClass>();
  symbols->PushScope();
  for (IElemVar* var : cls->publicVars) Declare(var->name, SK_MEMBER, var, var->token, kMemberMessages);
  for (IElemVar* var : cls->privateVars) Declare(var->name, SK_MEMBER, var, var->token, kMemberMessages);

  generated->SetName(StringIndex(cls->name));
  // No base is the empty name, never -1; a base the page lacks is met only at run time.
  generated->SetParent(StringIndex(cls->baseName));

  for (IElemVar* var : cls->publicVars) generated->PublicVars()[KeyOf(var->name)] = GenerateVar(var);
  for (IElemVar* var : cls->privateVars) generated->PrivateVars()[KeyOf(var->name)] = GenerateVar(var);

  // Each method is declared just before its code, so a body sees the methods before it.
  for (IElemFunction* function : cls->publicFunctions) {
    Declare(function->name, SK_FUNCTION, function, function->token, kMethodMessages);
    generated->PublicMethods()[KeyOf(function->name)] = GenerateFunction(function);
  }
  for (IElemFunction* function : cls->privateFunctions) {
    Declare(function->name, SK_FUNCTION, function, function->token, kMethodMessages);
    generated->PrivateMethods()[KeyOf(function->name)] = GenerateFunction(function);
  }
  symbols->PopScope();
  return generated;
}
