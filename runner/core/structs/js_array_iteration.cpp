// Array.prototype's callback-driven methods over the element store: every,
// some, forEach, map, filter, reduce and reduceRight.
#include <cstdio>

#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/structs/js_array_object.h"
#include "runner/core/structs/js_array_prototype.h"
#include "runner/core/structs/js_conversions.h"
#include "runner/core/structs/js_errors.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_object.h"

namespace {

// What a run needs: the array, its length when the run began, the callback
// and the self of the calls.
struct Run {
  KKObjectBase* array = nullptr;
  int32_t length = 0;
  KKObjectBase* callback = nullptr;
  CInstance* self = nullptr;
};

// Checks `this` and the callback; false when the method's TypeError was
// raised (or, while errors are suppressed, reported).
bool Begin(CInstance* self, int32_t argc, RValue* args, const char* message, bool this_object,
           Run* run) {
  run->array = JS_SelfObject(self);
  KKObjectBase* store = JS_Array_GetStore(run->array);
  if (store == nullptr) {
    JS_ThrowTypeError("NoMessage");
    return false;
  }
  run->length = store->slot_count;
  if (argc < 1 || RValue_Kind(&args[0]) != KIND_OBJECT || !JS_IsFunctionObject(args[0].obj)) {
    // Reports the kinds no callable test knows, before the TypeError.
    if (argc >= 1) JS_IsCallable(&args[0]);
    JS_ThrowTypeError(message);
    return false;
  }
  run->callback = args[0].obj;
  if (this_object && argc >= 2 && RValue_Kind(&args[1]) == KIND_OBJECT) {
    run->self = JS_AsSelf(args[1].obj);
  }
  return true;
}

// Slot k read afresh; a callback may have shrunk the store, and what lies
// at or past its current length reads as a hole.
RValue SlotAt(const Run& run, int32_t k) {
  KKObjectBase* store = JS_Array_GetStore(run.array);
  RValue v;
  if (store == nullptr || store->slots == nullptr || k < 0 || k >= store->slot_count) {
    v.i64 = 0;
    v.flags = 0;
    v.kind = KIND_UNSET;
    return v;
  }
  return store->slots[k];
}

// Counted copies of a call's arguments, released on every exit.
struct CallArguments {
  ~CallArguments() {
    for (int32_t i = 0; i < count; ++i) RValue_Free(&values[i]);
  }
  void Add(const RValue* v) { RValue_CopyConstruct(&values[count++], v); }
  void AddNumber(double x) { RValue_SetReal(&values[count++], x); }
  void AddObject(KKObjectBase* o) {
    RValue_SetUndefined(&values[count]);
    RValue_SetObject(&values[count++], o);
  }
  RValue values[4];
  int32_t count = 0;
};

// Calls the callback with (element, index, array); false when a script
// exception is unwinding.
bool CallOn(const Run& run, const RValue* element, int32_t index, RValue* out) {
  CallArguments call;
  call.Add(element);
  call.AddNumber(index);
  call.AddObject(run.array);
  return JS_CallFunction(run.self, run.self, out, run.callback, call.count, call.values) !=
         JS_STATUS_UNWINDING;
}

// every (stop_on false) and some (stop_on true).
void Test(RValue& result, CInstance* self, int32_t argc, RValue* args, const char* message,
          bool stop_on) {
  Run run;
  if (!Begin(self, argc, args, message, true, &run)) return;
  RValue_Free(&result);
  RValue_SetBool(&result, stop_on);
  for (int32_t k = 0; k < run.length; ++k) {
    const RValue element = SlotAt(run, k);
    if (RValue_Kind(&element) == KIND_UNSET) continue;
    ValueGuard outcome;
    if (!CallOn(run, &element, k, &outcome.value)) return;
    if (JS_ToBoolean(&outcome.value) == stop_on) return;
  }
  RValue_SetBool(&result, !stop_on);
}

void Reduce(RValue& result, CInstance* self, int32_t argc, RValue* args, const char* message,
            bool right) {
  Run run;
  if (!Begin(self, argc, args, message, false, &run)) return;
  JS_NewArrayObject(&result, nullptr, nullptr, 0);
  const int32_t step = right ? -1 : 1;
  int32_t k = right ? run.length - 1 : 0;
  ValueGuard accumulator;
  if (argc >= 2) {
    RValue_CopyConstruct(&accumulator.value, &args[1]);
  } else {
    // The first slot, hole or not (on an empty store: the unset value).
    const RValue first = SlotAt(run, k);
    RValue_CopyConstruct(&accumulator.value, &first);
    k += step;
  }
  for (; k >= 0 && k < run.length; k += step) {
    const RValue element = SlotAt(run, k);
    if (RValue_Kind(&element) == KIND_UNSET) continue;
    CallArguments call;
    call.Add(&accumulator.value);
    call.Add(&element);
    call.AddNumber(k);
    call.AddObject(run.array);
    ValueGuard next;
    if (JS_CallFunction(nullptr, nullptr, &next.value, run.callback, call.count, call.values) ==
        JS_STATUS_UNWINDING) {
      return;
    }
    RValue_Free(&accumulator.value);
    accumulator.value = next.Take();
  }
  RValue_Free(&result);
  result = accumulator.Take();
}

}  // namespace

void JS_Array_Every(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  Test(result, self, argc, args, "Could not call comparison function from Array.prototype.every",
       false);
}

void JS_Array_Some(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  Test(result, self, argc, args, "Could not call comparison function from Array.prototype.some",
       true);
}

void JS_Array_ForEach(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  Run run;
  if (!Begin(self, argc, args, "Could not call comparison function from Array.prototype.forEach",
             true, &run)) {
    return;
  }
  RValue_Free(&result);
  RValue_SetUndefined(&result);
  for (int32_t k = 0; k < run.length; ++k) {
    const RValue element = SlotAt(run, k);
    if (RValue_Kind(&element) == KIND_UNSET) continue;
    ValueGuard outcome;
    if (!CallOn(run, &element, k, &outcome.value)) return;
  }
}

void JS_Array_Map(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  Run run;
  if (!Begin(self, argc, args, "Could not call comparison function from Array.prototype.map", true,
             &run)) {
    return;
  }
  JS_NewArrayObject(&result, nullptr, nullptr, 0);
  KKObjectBase* mapped = JS_Array_GetStore(result.obj);
  for (int32_t k = 0; k < run.length; ++k) {
    const RValue element = SlotAt(run, k);
    if (RValue_Kind(&element) == KIND_UNSET) {
      // The hole is kept: the result's length covers its index.
      JS_ArrayStore_Put(mapped, k, &element);
      continue;
    }
    ValueGuard outcome;
    if (!CallOn(run, &element, k, &outcome.value)) return;
    RValue key;
    RValue_SetReal(&key, k);
    JS_Array_PutIndexed(&result, &key, &outcome.value);
  }
}

void JS_Array_Filter(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  Run run;
  if (!Begin(self, argc, args, "Could not call comparison function from Array.prototype.filter",
             true, &run)) {
    return;
  }
  JS_NewArrayObject(&result, nullptr, nullptr, 0);
  KKObjectBase* kept = JS_Array_GetStore(result.obj);
  for (int32_t k = 0; k < run.length; ++k) {
    RValue element = SlotAt(run, k);
    if (RValue_Kind(&element) == KIND_UNSET) continue;
    ValueGuard outcome;
    if (!CallOn(run, &element, k, &outcome.value)) return;
    if (!JS_ToBoolean(&outcome.value)) continue;
    // The callback may have replaced the element: what the slot holds now
    // is kept.
    element = SlotAt(run, k);
    char name[16];
    std::snprintf(name, sizeof name, "%d", kept->slot_count);
    JS_Array_PutByName(result.obj, &element, name);
  }
}

void JS_Array_Reduce(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  Reduce(result, self, argc, args, "Could not call comparison function from Array.prototype.reduce",
         false);
}

void JS_Array_ReduceRight(RValue& result, CInstance* self, CInstance*, int32_t argc,
                          RValue* args) {
  Reduce(result, self, argc, args,
         "Could not call comparison function from Array.prototype.reduceRight", true);
}
