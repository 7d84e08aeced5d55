// Creation of nodes by metatype, for the reader of compiled images.
#include "script/runtime/meta_class.h"
#include "script/runtime/meta_frame.h"
#include "script/runtime/meta_function.h"
#include "script/runtime/meta_module.h"
#include "script/runtime/meta_object.h"
#include "script/runtime/meta_var.h"

namespace {

template <class Node>
CMetaObject* Create() {
  return new Node;
}

CMetaObject* CreateNothing() { return nullptr; }

}  // namespace

// Node classes enter their row here as they are built.
const MetaFactory MetaFactoryTable[MT_COUNT] = {
    CreateNothing,                                                                      // 0 absent
    Create<CMetaModule>,                                                                // 1
    Create<CMetaClass>,                                                                 // 2
    Create<CMetaFunction>,                                                              // 3
    Create<CMetaFrame>,                                                                 // 4
    Create<CMetaVar>,                                                                   // 5
    CreateNothing,         CreateNothing, CreateNothing, CreateNothing, CreateNothing,  // 6-10
    CreateNothing,         CreateNothing, CreateNothing, CreateNothing, CreateNothing,  // 11-15
    CreateNothing,         CreateNothing, CreateNothing, CreateNothing, CreateNothing,  // 16-20
    CreateNothing,         CreateNothing, CreateNothing, CreateNothing, CreateNothing,  // 21-25
    CreateNothing,         CreateNothing, CreateNothing, CreateNothing, CreateNothing,  // 26-30
    CreateNothing,         CreateNothing, CreateNothing, CreateNothing, CreateNothing,  // 31-35
};

CMetaObject* CreateMetaObject(int32_t metatype) {
  if (metatype < 0 || metatype >= MT_COUNT) return nullptr;
  return MetaFactoryTable[metatype]();
}
