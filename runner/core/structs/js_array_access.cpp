// The element-access callbacks of Array and Arguments objects: numeric
// property names read and write the element store, other names are
// ordinary members.
#include "runner/core/structs/js_array_object.h"

#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/structs/js_conversions.h"
#include "runner/core/structs/js_object.h"

namespace {

// What every numeric name beyond the largest store reads as.
constexpr int64_t kBeyondEveryIndex = JS_ARRAY_MAX_LENGTH + 1;

// A name of decimal digits only (the empty name is index 0). The index
// saturates at kBeyondEveryIndex, so long digit strings cannot overflow.
bool NumericName(const char* name, int64_t* index) {
  int64_t n = 0;
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    if (n < kBeyondEveryIndex) n = n * 10 + (*p - '0');
  }
  *index = n < kBeyondEveryIndex ? n : kBeyondEveryIndex;
  return true;
}

inline RValue NumberKey(int64_t index) {
  RValue key;
  RValue_SetReal(&key, double(index));
  return key;
}

inline RValue ObjectView(KKObjectBase* object) {
  RValue v;
  v.obj = object;
  v.flags = 0;
  v.kind = KIND_OBJECT;
  return v;
}

// The first put callback along the chain from the object, else the default.
JSPutCallback ChainPut(KKObjectBase* object) {
  for (KKObjectBase* o = object; o != nullptr; o = o->prototype) {
    if (o->put_callback != nullptr) return o->put_callback;
  }
  return JS_Object_Put;
}

// The element store of an Arguments object, or null.
KKObjectBase* ArgumentsStore(KKObjectBase* object) {
  const RValue* slot = JS_GetInternalSlot(object, JS_INTERNAL_SLOT_1);
  if (slot == nullptr || RValue_Kind(slot) != KIND_OBJECT || slot->obj == nullptr ||
      slot->obj->slots == nullptr) {
    return nullptr;
  }
  return slot->obj;
}

}  // namespace

bool JS_Array_GetIndexed(const RValue* object, const RValue* key, RValue* out) {
  KKObjectBase* o = RValue_Kind(object) == KIND_OBJECT ? object->obj : nullptr;
  if (o == nullptr) {
    RValue_SetUndefined(out);
    return false;
  }
  if (KKObjectBase* store = JS_Array_GetStore(o)) {
    RValue_SetUndefined(out);
    if (RValue_Kind(key) == KIND_UNDEFINED) return false;
    // Read wide, so a key beyond int32 cannot wrap onto a real element.
    const int64_t index = Arg_GetInt64(key, 0);
    if (index < 0 || index >= store->slot_count || store->slots == nullptr) return false;
    *out = store->slots[index];
    return RValue_Kind(out) != KIND_UNSET;
  }
  RValue text;
  if (JS_ToString(&text, key) != JS_STATUS_OK) {
    RValue_SetUndefined(out);
    return false;
  }
  // The own member directly, never through a get callback the object may
  // inherit from an Array object, which would come back here.
  const char* name = text.str != nullptr ? text.str->text : "";
  if (JS_HasClass(o, "Arguments")) {
    JS_Arguments_GetCallback(o, out, name);
  } else {
    JS_Object_Get(o, out, name);
  }
  RValue_Free(&text);
  return RValue_Kind(out) != KIND_UNSET;
}

bool JS_Array_PutIndexed(const RValue* object, const RValue* key, const RValue* value) {
  if (RValue_Kind(object) != KIND_OBJECT) return false;
  KKObjectBase* store = JS_Array_GetStore(object->obj);
  if (store == nullptr) return false;
  int64_t index;
  switch (RValue_Kind(key)) {
    case KIND_NUMBER:
      // Also refuses NaN, fractions and what no int64 holds.
      if (!(key->real >= 0 && key->real < double(kBeyondEveryIndex)) ||
          double(int64_t(key->real)) != key->real) {
        return false;
      }
      index = int64_t(key->real);
      break;
    case KIND_INT32: index = key->i32; break;
    case KIND_INT64: index = key->i64; break;
    default: return false;
  }
  return JS_ArrayStore_Put(store, index, value);
}

void JS_Array_GetCallback(KKObjectBase* object, RValue* out, const char* name) {
  int64_t index;
  if (!NumericName(name, &index)) {
    JS_Object_Get(object, out, name);
    return;
  }
  const RValue self = ObjectView(object);
  const RValue key = NumberKey(index);
  JS_Array_GetIndexed(&self, &key, out);
}

int JS_Array_PutCallback(KKObjectBase* object, const char* name, RValue* descriptor,
                         bool throw_flag) {
  int64_t index;
  if (!NumericName(name, &index)) return JS_Object_Put(object, name, descriptor, throw_flag);
  const RValue self = ObjectView(object);
  const RValue key = NumberKey(index);
  if (JS_Array_PutIndexed(&self, &key, descriptor)) return JS_PUT_DONE;
  return throw_flag ? JS_PUT_THROW : JS_PUT_REFUSED;
}

int JS_Array_PutByName(KKObjectBase* object, const RValue* value, const char* name) {
  int64_t index;
  if (!NumericName(name, &index)) {
    RValue descriptor = *value;
    return ChainPut(object)(object, name, &descriptor, false);
  }
  const RValue self = ObjectView(object);
  const RValue key = NumberKey(index);
  return JS_Array_PutIndexed(&self, &key, value) ? JS_PUT_DONE : JS_PUT_REFUSED;
}

void JS_Arguments_GetCallback(KKObjectBase* object, RValue* out, const char* name) {
  int64_t index;
  KKObjectBase* store;
  if (NumericName(name, &index) && (store = ArgumentsStore(object)) != nullptr &&
      index < store->slot_count) {
    *out = store->slots[index];
    return;
  }
  JS_Object_Get(object, out, name);
}

int JS_Arguments_PutByName(KKObjectBase* object, const RValue* value, const char* name) {
  int64_t index;
  KKObjectBase* store;
  // An index the store does not hold is a named member, as the get callback
  // reads it.
  if (NumericName(name, &index) && (store = ArgumentsStore(object)) != nullptr &&
      index < store->slot_count) {
    GCOwnerScope owner(store);
    RValue_Copy(&store->slots[index], value);
    store->slots[index].flags = value->flags;
    return JS_PUT_DONE;
  }
  RValue descriptor = *value;
  return ChainPut(object)(object, name, &descriptor, false);
}
