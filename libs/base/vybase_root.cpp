// The root's operations: class objects (created flag clear) and plain objects.
#include "libs/base/vybase_root.h"

#include "libs/base/array_object.h"
#include "libs/base/date_object.h"
#include "libs/base/datetime_object.h"
#include "libs/base/helper_object.h"
#include "libs/base/map_object.h"
#include "libs/base/memory_stream.h"
#include "libs/base/node_object.h"
#include "libs/base/string_object.h"
#include "libs/base/time_object.h"

namespace {

// Callers in other libraries test for a missing object, never catch.
template <class T, class... Args>
T* Make(Args... args) {
  try {
    return new T(args...);
  } catch (...) {
    return nullptr;
  }
}

vybaseImpl g_root;

}  // namespace

IHelper* vybaseImpl::CreateHelper() { return Make<IHelperImpl>(); }
ITime* vybaseImpl::CreateTime() { return Make<ITimeImpl>(false); }
IDate* vybaseImpl::CreateDate() { return Make<IDateImpl>(false); }
IDateTime* vybaseImpl::CreateDateTime() { return Make<IDateTimeImpl>(false); }
IMemoryStream* vybaseImpl::CreateMemoryStream() { return Make<IMemoryStreamImpl>(); }
IArray* vybaseImpl::CreateArray() { return Make<IArrayImpl>(false); }
IMap* vybaseImpl::CreateMap() { return Make<IMapImpl>(false); }
INode* vybaseImpl::CreateNode() { return Make<INodeImpl>(); }
IString* vybaseImpl::CreateString() { return Make<IStringImpl>(); }

vybase* VybaseRoot() { return &g_root; }
