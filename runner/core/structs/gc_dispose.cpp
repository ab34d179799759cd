// The "dispose" call of plain structs that the collector makes before it
// frees them (object runtime only).
#include "runner/core/structs/gc_dispose.h"

#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_object.h"

void KKObjectBase_GetDisposeMethod(RValue* out, KKObjectBase* object) {
  RValue_SetUndefined(out);
  out->kind = KIND_UNSET;
  if (!g_GameHeaderFlags.object_runtime || object->object_kind != OBJECT_KIND_STRUCT ||
      object->slots != nullptr || (object->flags & OBJECT_FLAG_DISPOSED) != 0) {
    return;
  }
  RValue member;
  JS_GetProperty(object, &member, "dispose");
  // Only a function object is kept; the member is borrowed, not copied.
  if (RValue_Kind(&member) == KIND_OBJECT && JS_IsFunctionObject(member.obj)) *out = member;
}

bool GC_CallDispose(KKObjectBase* object) {
  RValue method;
  KKObjectBase_GetDisposeMethod(&method, object);
  if (RValue_Kind(&method) == KIND_UNSET) return false;
  // Set first: a call that raises, or that ends up here again, has still
  // been made once.
  object->flags |= OBJECT_FLAG_DISPOSED;
  CInstance* self = JS_AsSelf(object);
  RValue result;
  RValue_SetUndefined(&result);
  JS_CallFunction(self, self, &result, method.obj, 0, nullptr);
  RValue_Free(&result);
  return true;
}
