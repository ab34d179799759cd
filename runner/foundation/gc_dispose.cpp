// The "dispose" call of plain structs that the collector makes before it
// frees them (object runtime only).
#include "runner/foundation/game_header_flags.h"
#include "runner/foundation/gc.h"
#include "runner/foundation/kk_object.h"
#include "runner/script/code_variable.h"
#include "runner/structs/js_function.h"

void KKObjectBase_GetDisposeMethod(RValue* out, KKObjectBase* object) {
  RValue_SetUndefined(out);
  out->kind = VALUE_UNSET;
  if (!g_GameHeaderFlags.object_runtime || object->object_kind != OBJECT_KIND_STRUCT ||
      object->slots != nullptr || (object->flags & OBJECT_FLAG_DISPOSED) != 0) {
    return;
  }
  int32_t id = Code_Variable_FindMember("dispose");
  if (id < 0) return;
  for (KKObjectBase* o = object; o != nullptr; o = o->prototype) {
    const RValue* member = o->FindSlot(id);
    if (member == nullptr || RValue_Kind(member) == VALUE_UNSET) continue;
    // Only a function object is kept; the member is borrowed, not copied.
    if (RValue_Kind(member) == VALUE_OBJECT && JS_IsFunctionObject(member->pObj)) *out = *member;
    return;
  }
}

bool GC_CallDispose(KKObjectBase* object) {
  RValue method;
  KKObjectBase_GetDisposeMethod(&method, object);
  if (RValue_Kind(&method) == VALUE_UNSET) return false;
  CInstance* self = JS_AsSelf(object);
  RValue result;
  RValue_SetUndefined(&result);
  JS_CallFunction(self, self, &result, method.pObj, 0, nullptr);
  RValue_Free(&result);
  return true;
}
