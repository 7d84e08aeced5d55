// Creation of nodes by metatype, for the reader of compiled images.
#include "script/runtime/meta_branch.h"
#include "script/runtime/meta_class.h"
#include "script/runtime/meta_expr_access.h"
#include "script/runtime/meta_expr_call.h"
#include "script/runtime/meta_expr_operator.h"
#include "script/runtime/meta_expr_value.h"
#include "script/runtime/meta_frame.h"
#include "script/runtime/meta_function.h"
#include "script/runtime/meta_guard.h"
#include "script/runtime/meta_jump.h"
#include "script/runtime/meta_loop.h"
#include "script/runtime/meta_module.h"
#include "script/runtime/meta_object.h"
#include "script/runtime/meta_var.h"

namespace {

// Allocates a node of the listed class; the caller owns the returned pointer.
template <class Node>
CMetaObject* Create() {
  return new Node;
}

// Codes that stand for no node, such as 0 and 20, give null.
CMetaObject* CreateNothing() { return nullptr; }

}  // namespace

// Each entry's index is the metatype code the image reader passes in, so an entry's position
// decides which class a stored code creates. Moving an entry changes how existing images load.
const MetaFactory MetaFactoryTable[MT_COUNT] = {
    CreateNothing,                     // 0 absent
    Create<CMetaModule>,               // 1
    Create<CMetaClass>,                // 2
    Create<CMetaFunction>,             // 3
    Create<CMetaFrame>,                // 4
    Create<CMetaVar>,                  // 5
    Create<CMetaIf>,                   // 6
    Create<CMetaElse>,                 // 7
    Create<CMetaFor>,                  // 8
    Create<CMetaWhile>,                // 9
    Create<CMetaEach>,                 // 10
    Create<CMetaTry>,                  // 11
    Create<CMetaSelect>,               // 12
    Create<CMetaCase>,                 // 13
    Create<CMetaBreak>,                // 14
    Create<CMetaContinue>,             // 15
    Create<CMetaThrow>,                // 16
    Create<CMetaReturn>,               // 17
    Create<CMetaUsing>,                // 18
    Create<CMetaExprHalt>,             // 19
    CreateNothing,                     // 20 unused
    Create<CMetaExprLiteral>,          // 21
    Create<CMetaExprString>,           // 22
    Create<CMetaExprLocalVar>,         // 23
    Create<CMetaExprObjectCall>,       // 24
    Create<CMetaExprModuleCall>,       // 25
    Create<CMetaExprCall>,             // 26
    Create<CMetaExprCompare>,          // 27
    Create<CMetaExprCompute>,          // 28
    Create<CMetaExprAssignLocal>,      // 29
    Create<CMetaExprSetProp>,          // 30
    Create<CMetaExprGetProp>,          // 31
    Create<CMetaExprArraySet>,         // 32
    Create<CMetaExprArrayGet>,         // 33
    Create<CMetaExprQuestion>,         // 34
    Create<CMetaExprCast>,             // 35
};

// A code outside the table gives null, just as codes 0 and 20 do, so callers cannot tell an
// out-of-range code from an absent entry.
CMetaObject* CreateMetaObject(int32_t metatype) {
  if (metatype < 0 || metatype >= MT_COUNT) return nullptr;
  return MetaFactoryTable[metatype]();
}
