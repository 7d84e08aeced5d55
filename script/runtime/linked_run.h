// Statements as the linked form runs them: break, continue and return come back as
// exit codes instead of a flow raised in the context, which every statement after them
// would have to look at. Where something outside this runner must see the flow (a
// frame whose variables go, a try, a using, a caller on the tree), the code is raised
// as the flow the tree would have left. Rare statements run on the tree.
#pragma once

#include <cstdint>

#include "script/runtime/control_flow.h"
#include "script/runtime/node_value.h"

class CMetaFrame;
class CMetaObject;
class CScriptContext;
class _UserObject;

// kRaised: a flow is pending in the context. kNext: nothing is.
enum class LinkedExit : int32_t {
  kNext = 0,
  kBreak = CF_BREAK,
  kContinue = CF_CONTINUE,
  kReturn = CF_RETURN,
  kRaised = 16,
};

// Runs a block as RunBlock does; a return's value goes to result.
LinkedExit RunLinkedBlock(const CMetaFrame* block, CScriptContext& context, NodeValue& result);
// Runs one statement; loops entered from the tree come here when the run is linked.
LinkedExit RunLinkedStatement(const CMetaObject* statement, CScriptContext& context, NodeValue& result);
// Runs a block or a statement from the tree's side: an exit code leaves as the flow
// the tree would have raised.
void RunLinkedFromTree(const CMetaObject* statement, CScriptContext& context);
// A call's body that declares nothing, run in the call's frame: its "if" and "return"
// statements are walked here, the rest as RunLinkedStatement runs them.
LinkedExit RunLinkedBody(const CMetaFrame& block, CScriptContext& context, NodeValue& result);
// The same for the body of a method running on self at its own level, in the call's frame.
LinkedExit RunLinkedMethodBody(const CMetaFrame& block, CScriptContext& context, NodeValue& result,
                               const _UserObject* self);
// Raises the flow an exit code stands for, as the tree's statement would have.
void RaiseLinkedExit(LinkedExit exit, CScriptContext& context, NodeValue& result);
