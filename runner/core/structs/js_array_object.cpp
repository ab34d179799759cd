// Array objects: creation, the constructor, isArray, the "length" accessor
// and the element store's indexed write.
#include "runner/core/structs/js_array_object.h"

#include <cmath>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/structs/js_errors.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_globals.h"
#include "runner/core/structs/js_object.h"

namespace {

inline void SetUnset(RValue* v) {
  v->i64 = 0;
  v->flags = 0;
  v->kind = KIND_UNSET;
}

inline RValue ObjectView(KKObjectBase* object) {
  RValue v;
  v.obj = object;
  v.flags = 0;
  v.kind = KIND_OBJECT;
  return v;
}

// Resizes the store's slot array to `capacity` slots; the slots added get
// the fill kind. The caller has released the slots that are dropped.
void ResizeSlots(KKObjectBase* store, int32_t capacity, uint32_t fill_kind) {
  const int32_t old_capacity = store->slots != nullptr ? store->slot_capacity : 0;
  if (capacity == 0) {
    MM_Free(store->slots);
    store->slots = nullptr;
  } else {
    store->slots =
        static_cast<RValue*>(MM_ReAlloc(store->slots, uint64_t(capacity) * sizeof(RValue)));
    for (int32_t i = old_capacity; i < capacity; ++i) {
      store->slots[i].i64 = 0;
      store->slots[i].flags = 0;
      store->slots[i].kind = fill_kind;
    }
  }
  store->slot_capacity = capacity;
}

KKObjectBase* NewStore(int32_t capacity) {
  KKObjectBase* store = KKObjectBase_AllocPooled(0, KIND_UNSET, OBJECT_KIND_STRUCT, false);
  store->slot_count = 0;
  store->slot_capacity = 0;
  ResizeSlots(store, capacity, KIND_UNSET);
  return store;
}

void ArrayLengthGetter(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
  JS_Array_GetLength(&result, JS_SelfObject(self));
}

// The length the constructor's single numeric argument asks for, or -1 when
// it raises the RangeError. Lengths the store cannot index are refused the
// same way as those beyond 2^32 - 1.
int64_t RequestedLength(const RValue* argument) {
  if (RValue_Kind(argument) == KIND_NUMBER) {
    const double x = argument->real;
    if (!(x >= 0 && x <= double(JS_ARRAY_MAX_LENGTH)) || std::floor(x) != x) return -1;
    return int64_t(x);
  }
  const uint64_t n = uint64_t(Arg_GetInt64(argument, 0));
  return n <= uint64_t(JS_ARRAY_MAX_LENGTH) ? int64_t(n) : -1;
}

}  // namespace

KKObjectBase* JS_Array_GetStore(KKObjectBase* object) {
  if (!JS_HasClass(object, "Array")) return nullptr;
  const RValue* slot = JS_GetInternalSlot(object, JS_INTERNAL_SLOT_1);
  if (slot == nullptr || slot->kind != KIND_OBJECT) return nullptr;
  return slot->obj;
}

void JS_NewArrayObject(RValue* result, CInstance*, CInstance*, int32_t capacity) {
  if (capacity < 0) capacity = 0;
  JS_NewPlainObject(result);
  KKObjectBase* array = result->obj;
  array->prototype = g_JSArrayPrototype;
  GC_WriteBarrier(array, g_JSArrayPrototype);
  array->class_name = "Array";
  array->get_callback = JS_Array_GetCallback;
  array->put_callback = JS_Array_PutCallback;
  array->AddObjectMember("length", JS_NewFunctionAccessor(ArrayLengthGetter, JS_Array_SetLength),
                         JS_PROPERTY_HIDDEN);

  KKObjectBase* holder = KKObjectBase_AllocPooled(0, KIND_UNSET, OBJECT_KIND_STRUCT, false);
  holder->prototype = g_JSObjectPrototype;
  GC_WriteBarrier(holder, g_JSObjectPrototype);
  holder->AddObjectMember("constructor", array, JS_PROPERTY_HIDDEN);
  RValue slot = ObjectView(holder);
  JS_SetInternalSlot(array, JS_INTERNAL_SLOT_0, &slot, 0);

  slot = ObjectView(NewStore(capacity));
  JS_SetInternalSlot(array, JS_INTERNAL_SLOT_1, &slot, 0);
}

void JS_Array_Construct(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                        RValue* args) {
  if (argc < 0) argc = 0;
  if (argc == 1) {
    const uint32_t kind = RValue_Kind(&args[0]);
    if (kind == KIND_NUMBER || kind == KIND_INT32 || kind == KIND_INT64) {
      const int64_t length = RequestedLength(&args[0]);
      if (length < 0) {
        JS_ThrowRangeError("NoMessage");
        return;
      }
      JS_NewArrayObject(&result, self, other, int32_t(length));
      JS_Array_GetStore(result.obj)->slot_count = int32_t(length);
      return;
    }
    JS_NewArrayObject(&result, self, other, 1);
    KKObjectBase* store = JS_Array_GetStore(result.obj);
    GCOwnerScope owner(store);
    // The single element keeps the argument's own flag word.
    RValue_CopyConstruct(&store->slots[0], &args[0]);
    store->slot_count = 1;
    return;
  }
  JS_NewArrayObject(&result, self, other, argc);
  KKObjectBase* store = JS_Array_GetStore(result.obj);
  for (int32_t i = argc - 1; i >= 0; --i) JS_ArrayStore_Put(store, i, &args[i]);
}

void JS_Array_IsArray(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  const bool is_array = argc >= 1 && args[0].kind == KIND_OBJECT && args[0].obj != nullptr &&
                        JS_HasClass(args[0].obj, "Array");
  RValue_Free(&result);
  RValue_SetBool(&result, is_array);
}

void JS_Array_GetLength(RValue* out, KKObjectBase* object) {
  RValue_SetReal(out, 0);
  if (KKObjectBase* store = JS_Array_GetStore(object)) out->real = store->slot_count;
}

void JS_Array_SetLength(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  KKObjectBase* store = JS_Array_GetStore(JS_SelfObject(self));
  // The setter is reachable as a plain function object, so it may arrive
  // without its argument.
  if (store == nullptr || argc < 1) return;
  const uint32_t n = Arg_GetUint32(args, 0);
  if (int64_t(n) > JS_ARRAY_MAX_LENGTH) return;
  const int32_t length = int32_t(n);
  if (length < store->slot_capacity) {
    for (int32_t i = length; i < store->slot_capacity; ++i) {
      RValue_Free(&store->slots[i]);
      SetUnset(&store->slots[i]);
    }
  }
  // Growing through "length" makes the new slots present undefined
  // elements, unlike the holes a write beyond the end leaves.
  if (length != store->slot_capacity) ResizeSlots(store, length, KIND_UNDEFINED);
  store->slot_count = length;
}

bool JS_ArrayStore_Put(KKObjectBase* store, int64_t index, const RValue* value) {
  if (index < 0 || index >= JS_ARRAY_MAX_LENGTH) return false;
  GCOwnerScope owner(store);
  // Copied before the slot array may move: the value can be one of its
  // elements.
  RValue copy;
  RValue_CopyConstruct(&copy, value);
  if (index >= store->slot_capacity) {
    int64_t capacity = int64_t(store->slot_capacity) * 3 / 2;
    if (capacity < index + 1) capacity = index + 1;
    if (capacity > JS_ARRAY_MAX_LENGTH) capacity = JS_ARRAY_MAX_LENGTH;
    ResizeSlots(store, int32_t(capacity), KIND_UNSET);
  }
  // The gap between the old length and the index stays holes: every slot
  // past the length is already unset.
  if (index >= store->slot_count) store->slot_count = int32_t(index + 1);
  RValue* slot = &store->slots[index];
  RValue_Free(slot);
  *slot = copy;
  slot->flags = JS_PROPERTY_HIDDEN;
  return true;
}
