// The root's operations: class objects (created flag clear) and plain objects.
#include "libs/base/vybase_root.h"

#include "common/new_or_null.h"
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

// One root for the process: VybaseRoot gives its address, so every get_vybase call hands out the
// same object.
vybaseImpl g_root;

}  // namespace

IHelper* vybaseImpl::CreateHelper() { return NewOrNull<IHelperImpl>(); }
// False leaves the created flag clear, so these are class objects; helper, stream, node and string
// take no flag.
ITime* vybaseImpl::CreateTime() { return NewOrNull<ITimeImpl>(false); }
IDate* vybaseImpl::CreateDate() { return NewOrNull<IDateImpl>(false); }
IDateTime* vybaseImpl::CreateDateTime() { return NewOrNull<IDateTimeImpl>(false); }
IMemoryStream* vybaseImpl::CreateMemoryStream() { return NewOrNull<IMemoryStreamImpl>(); }
IArray* vybaseImpl::CreateArray() { return NewOrNull<IArrayImpl>(false); }
IMap* vybaseImpl::CreateMap() { return NewOrNull<IMapImpl>(false); }
INode* vybaseImpl::CreateNode() { return NewOrNull<INodeImpl>(); }
IString* vybaseImpl::CreateString() { return NewOrNull<IStringImpl>(); }
// Both pass straight through to their namespaces, so the root keeps no state of its own.
PageMemoryMeter* vybaseImpl::BindPageMemory(PageMemoryMeter* meter) { return page_memory::Bind(meter); }
void vybaseImpl::LinkRunStop(const RunStopLink& link) { run_stop::Link(link); }

vybase* VybaseRoot() { return &g_root; }
