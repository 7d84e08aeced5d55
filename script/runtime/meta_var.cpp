// Declarations in compiled images.
#include "script/runtime/meta_var.h"

#include "script/runtime/mo_stream.h"

// ReadName fails the load for an index outside the string table; a non-expression initializer
// reads as absent.
void CMetaVar::Unserialize(mo_stream& stream) {
  name_ = stream.ReadName();
  initializer_ = stream.ReadChild<CMetaExpr>();
}

void CMetaVar::Serialize(mo_stream& stream) const {
  stream.WriteInt(name_);
  stream.WriteObject(initializer_.get());
}
