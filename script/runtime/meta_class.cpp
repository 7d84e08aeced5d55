// Script classes in compiled images.
#include "script/runtime/meta_class.h"

#include "script/runtime/meta_module.h"
#include "script/runtime/mo_stream.h"

void CMetaClass::Unserialize(mo_stream& stream) {
  name_ = stream.ReadName();
  parent_ = stream.ReadName();
  stream.ReadMap<CMetaVar>(publicVars_);
  stream.ReadMap<CMetaVar>(privateVars_);
  stream.ReadMap<CMetaFunction>(publicMethods_);
  stream.ReadMap<CMetaFunction>(privateMethods_);
}

void CMetaClass::Serialize(mo_stream& stream) const {
  stream.WriteInt(name_);
  stream.WriteInt(parent_);
  stream.WriteMap(publicVars_);
  stream.WriteMap(privateVars_);
  stream.WriteMap(publicMethods_);
  stream.WriteMap(privateMethods_);
}

const CMetaFunction* CMetaClass::FindPublicMethod(int32_t name, const CMetaModule& module) const {
  // An empty name that the table lacks has no number of its own.
  return name < 0 ? FindPublicMethod("") : publicIndex_.Find(name, publicMethods_, module);
}

const CMetaFunction* CMetaClass::FindPrivateMethod(int32_t name, const CMetaModule& module) const {
  return name < 0 ? FindPrivateMethod("") : privateIndex_.Find(name, privateMethods_, module);
}
