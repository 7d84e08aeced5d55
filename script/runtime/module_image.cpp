// The load and save entry points of compiled pages.
#include "script/runtime/module_image.h"

#include "common/counted.h"
#include "common/vm_data.h"
#include "platform/trace.h"
#include "script/runtime/meta_module.h"
#include "script/runtime/mo_stream.h"

CMetaModule* LoadModuleImage(const uint8_t* bytes, int32_t length) {
  mo_stream stream = mo_stream::OverInput(bytes, length);
  // Nothing of an image is parsed before its digest is known to be right.
  if (!stream.VerifyDigest()) return nullptr;
  stream.StopReadsAtDigest();
  try {
    std::unique_ptr<CMetaObject> leading = stream.ReadObject();
    if (!leading || leading->GetMetaType() != MT_MODULE) return nullptr;
    auto* module = static_cast<CMetaModule*>(leading.release());
    module->Link();
    return module;
  } catch (IScriptObject* thrown) {
    // An exception object thrown with count 0 dies with its holder.
    sobject<IScriptObject> held(thrown);
    sstring text = ValueText(VmObject(thrown));
    platform::Trace("error on load module:%s", text.c_str());
    return nullptr;
  } catch (...) {
    return nullptr;
  }
}

int32_t SaveModuleImage(const CMetaModule* module, uint8_t* buffer, int32_t capacity) {
  try {
    mo_stream stream = mo_stream::OverBuffer(buffer, capacity);
    stream.WriteObject(module);
    stream.WriteDigest();
    return stream.GetPosition();
  } catch (IScriptObject* thrown) {
    sobject<IScriptObject> held(thrown);
    return 0;
  } catch (...) {
    return 0;
  }
}
