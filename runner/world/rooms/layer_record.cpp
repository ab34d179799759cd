// The layer record: its name, its scripts and the collector proxy that
// keeps method values among them alive, the order of its deactivated
// instances' elements, and its release back to the pool.
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/world/instances/instance.h"
#include "runner/world/rooms/layer.h"
#include "runner/world/rooms/layer_gc_proxy.h"
#include "runner/world/rooms/layer_links.h"

namespace {

bool IsFunction(const RValue* value) {
  return RValue_Kind(value) == KIND_OBJECT && value->obj != nullptr && value->obj->IsFunction();
}

bool IsScript(const RValue* value) {
  if (RValue_Kind(value) == KIND_OBJECT) return IsFunction(value);
  return Arg_GetInt32(value, 0) >= 0;
}

// What a layer script may be: a script index (a number, integer or bool)
// or a callable method.
bool IsScriptReference(const RValue* value) {
  switch (RValue_Kind(value)) {
    case KIND_NUMBER:
    case KIND_INT32:
    case KIND_INT64:
    case KIND_BOOL: return true;
    default: return IsFunction(value);
  }
}

bool IsDeactivatedInstance(const CLayerElement* e) {
  if (e->kind != LAYER_ELEMENT_INSTANCE) return false;
  const CInstance* instance = static_cast<const CLayerInstanceElement*>(e)->instance;
  return instance != nullptr && instance->IsDeactivated();
}

}  // namespace

CLayer::CLayer() {
  RValue_SetReal(&begin_script, -1.0);
  RValue_SetReal(&end_script, -1.0);
}

CLayer::~CLayer() { Release(); }

bool CLayer::HasBeginScript() const { return IsScript(&begin_script); }

bool CLayer::HasEndScript() const { return IsScript(&end_script); }

void CLayer::SetBeginScript(const RValue* value) {
  SetScript(&begin_script, value, "layer_script_begin");
}

void CLayer::SetEndScript(const RValue* value) { SetScript(&end_script, value, "layer_script_end"); }

void CLayer::SetScript(RValue* slot, const RValue* value, const char* builtin) {
  if (!IsScriptReference(value)) {
    VM_ReportError("%s :: invalid script reference", builtin);
    return;
  }
  if (RValue_Kind(value) == KIND_OBJECT && proxy == nullptr) proxy = new Layer_GCProxy(this);
  if (proxy != nullptr) {
    GCOwnerScope owner(proxy);
    RValue_Copy(slot, value);
  } else {
    RValue_Copy(slot, value);
  }
}

void CLayer::SetName(const char* text) {
  if (owns_name) MM_Free(const_cast<char*>(name));
  name = text != nullptr ? String_Duplicate(text) : nullptr;
  owns_name = name != nullptr;
}

void CLayer::MoveDeactivatedInstancesToEnd() {
  // Each element is visited once: the walk goes on from the neighbour an
  // element had before it moved.
  for (CLayerElement *e = elements.tail, *previous; e != nullptr; e = previous) {
    previous = e->previous;
    if (!IsDeactivatedInstance(e)) continue;
    ElementList_Unlink(&elements, e);
    ElementList_Append(&elements, e);
  }
}

void CLayer::Release() {
  if (owns_name) MM_Free(const_cast<char*>(name));
  name = nullptr;
  owns_name = false;
  if (proxy != nullptr) {
    Layer_GCProxy_Detach(proxy);
    proxy = nullptr;
  }
  RValue_Free(&begin_script);
  RValue_Free(&end_script);
  RValue_SetReal(&begin_script, -1.0);
  RValue_SetReal(&end_script, -1.0);
}
