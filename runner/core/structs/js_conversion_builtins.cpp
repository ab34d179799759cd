// Boolean called and constructed, isNaN and isFinite.
#include "runner/core/structs/js_conversion_builtins.h"

#include <cmath>

#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/structs/js_conversions.h"
#include "runner/core/structs/js_globals.h"
#include "runner/core/structs/js_object.h"

namespace {

// ToNumber of the first argument as a double; the status is ignored, and a
// failed or missing conversion reads as NaN.
double FirstArgumentNumber(int32_t argc, RValue* args) {
  if (argc < 1) return g_JSNaN.real;
  RValue number = g_JSNaN;
  JS_ToNumber(&number, &args[0], false);
  double x;
  switch (RValue_Kind(&number)) {
    case KIND_NUMBER: x = number.real; break;
    case KIND_INT64: x = double(number.i64); break;
    default: x = g_JSNaN.real; break;
  }
  RValue_Free(&number);
  return x;
}

}  // namespace

void JS_Boolean_Call(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetBool(&result, argc > 0 && JS_ToBoolean(&args[0]));
}

void JS_Boolean_Construct(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  bool b = argc > 0 && JS_ToBoolean(&args[0]);
  JS_NewPlainObject(&result);
  KKObjectBase* boolean = result.obj;
  boolean->prototype = g_JSBooleanPrototype;
  GC_WriteBarrier(boolean, g_JSBooleanPrototype);
  boolean->class_name = "Boolean";
  boolean->AddBoolMember("[[PrimitiveValue]]", b, 0);

  // The plain-struct slot count is 0 until the loader keeps the game's
  // instance-variable count; the holder has no slot array either way.
  KKObjectBase* holder = KKObjectBase_AllocPooled(0, KIND_UNSET, OBJECT_KIND_STRUCT, false);
  holder->prototype = g_JSObjectPrototype;
  GC_WriteBarrier(holder, g_JSObjectPrototype);
  holder->AddObjectMember("constructor", boolean, JS_PROPERTY_HIDDEN);
  RValue holder_value;
  holder_value.obj = holder;
  holder_value.flags = 0;
  holder_value.kind = KIND_OBJECT;
  JS_SetInternalSlot(boolean, JS_INTERNAL_SLOT_0, &holder_value, JS_PROPERTY_HIDDEN);
}

void JS_IsNaN(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetBool(&result, std::isnan(FirstArgumentNumber(argc, args)));
}

void JS_IsFinite(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetBool(&result, std::isfinite(FirstArgumentNumber(argc, args)));
}
