// The link pass: run once over a complete module (after compiling it and after loading
// its image), before the module is shared between threads. It fills in the nodes what
// the tree would otherwise look up each time it runs (the function a module call names,
// the constant and variable operands of an operator) and never writes the tree's own
// fields, so the saved image stays as it was. A run uses what it filled in only when its
// context runs linked (CScriptContext::Linked); VY_PLAIN_TREE=1 runs every page on the
// plain tree instead.
#pragma once

class CMetaModule;

void LinkModule(CMetaModule& module);
