// Array.prototype's non-iterating methods and the set-up of the prototype
// and the `Array` constructor.
#include "runner/core/structs/js_array_prototype.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/script_ref.h"
#include "runner/core/structs/js_array_object.h"
#include "runner/core/structs/js_array_sort.h"
#include "runner/core/structs/js_comparisons.h"
#include "runner/core/structs/js_conversions.h"
#include "runner/core/structs/js_errors.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_globals.h"
#include "runner/core/structs/js_object.h"

namespace {

// The numeric property name of an index.
struct IndexName {
  // Ten digits at most plus the terminator, so the 16-byte buffer always holds the whole name of
  // any uint32 index.
  explicit IndexName(uint32_t index) { std::snprintf(text, sizeof text, "%u", index); }
  char text[16];
};

// Non-string kinds, and strings with a null body or text, all give the empty text, so callers can
// append the result without checks.
const char* TextOf(const RValue& v) {
  return RValue_Kind(&v) == KIND_STRING && v.str != nullptr && v.str->text != nullptr
             ? v.str->text
             : "";
}

// Null when `this` has no object; the TypeError is then already raised, and every caller returns
// at once on null.
KKObjectBase* RequireSelf(CInstance* self) {
  KKObjectBase* object = JS_SelfObject(self);
  if (object == nullptr) JS_ThrowTypeError("NoMessage");
  return object;
}

// The element store of `this`; anything but an Array object raises the
// TypeError, since its slot 1 is no store.
KKObjectBase* RequireStore(CInstance* self) {
  // Same contract as RequireSelf: null means the TypeError is raised and the caller must return.
  KKObjectBase* store = JS_Array_GetStore(JS_SelfObject(self));
  if (store == nullptr) JS_ThrowTypeError("NoMessage");
  return store;
}

// Reads "length" through [[Get]], so getters and the prototype chain take part; an absent property
// is turned into undefined so the uint32 conversion always receives a set value.
uint32_t LengthOf(KKObjectBase* object) {
  ValueGuard length;
  JS_Get(object, &length.value, "length");
  if (RValue_Kind(&length.value) == KIND_UNSET) RValue_SetUndefined(&length.value);
  return Arg_GetUint32(&length.value, 0);
}

// Element `index` as [[Get]] reads it (unset when it does not exist).
void GetElement(KKObjectBase* object, uint32_t index, RValue* out) {
  IndexName name(index);
  JS_Get(object, out, name.text);
}

// Goes through the generic property write, so setters and the Array put callbacks decide where the
// value lands.
void PutElement(KKObjectBase* object, uint32_t index, const RValue* value) {
  IndexName name(index);
  JS_PutProperty(object, value, name.text, false);
}

// The delete's own result is only held long enough for the guard to release it.
void DeleteElement(KKObjectBase* object, uint32_t index) {
  IndexName name(index);
  ValueGuard deleted;
  JS_Object_Delete(object, &deleted.value, name.text, true);
}

// Takes a double so that push can report lengths past UINT32_MAX, which a uint32 could not hold.
void PutLength(KKObjectBase* object, double length) {
  RValue value;
  RValue_SetReal(&value, length);
  JS_PutProperty(object, &value, "length", false);
}

// Writes into a new result array: enumerable, writable and configurable.
void ResultPut(KKObjectBase* array, int64_t index, const RValue* value) {
  // Writes only into an Array object's store; an out-of-range index writes nothing and is not
  // reported. The flag word that the store write sets is then replaced by the default one.
  KKObjectBase* store = JS_Array_GetStore(array);
  if (store != nullptr && JS_ArrayStore_Put(store, index, value)) {
    store->slots[index].flags = JS_PROPERTY_DEFAULT;
  }
}

// Unset marks a hole or an absent property, which is distinct from a stored undefined.
inline bool Missing(const RValue& v) { return RValue_Kind(&v) == KIND_UNSET; }

// Unset counts here too, so holes as well as undefined and null add no text in join and
// toLocaleString.
inline bool UndefinedOrNull(const RValue& v) {
  const uint32_t kind = RValue_Kind(&v);
  return kind == KIND_UNDEFINED || kind == KIND_NULL || kind == KIND_UNSET;
}

// Converts to text for join-like methods; false when the method ends
// (the TypeError raised, or a script exception unwinding).
bool AppendText(std::string* text, const RValue* value, const char* message) {
  // The status decides how the caller ends: an unwinding exception is left to propagate, and any
  // other failure becomes the TypeError with the caller's message.
  ValueGuard converted;
  const int status = JS_ToString(&converted.value, value);
  if (status == JS_STATUS_UNWINDING) return false;
  if (status != JS_STATUS_OK) {
    JS_ThrowTypeError(message);
    return false;
  }
  *text += TextOf(converted.value);
  return true;
}

// A start or end argument of slice and splice: counted from len when
// negative, clamped to 0 .. len.
uint32_t RelativeIndex(int32_t argc, RValue* args, int32_t index, uint32_t len,
                       uint32_t absent) {
  // Worked numbers for len 5: -2 gives 3, -9 gives 0, 7 gives 5, 2 gives 2; an absent argument
  // gives `absent`, which is 0 for start and len for end.
  if (argc <= index) return absent;
  const int64_t relative = Arg_GetInt32(args, index);
  if (relative < 0) return relative + int64_t(len) < 0 ? 0 : uint32_t(relative + int64_t(len));
  return relative > int64_t(len) ? len : uint32_t(relative);
}

// The prototype value is built by hand as an object with flag word 0 and stored in the
// constructor's internal slot 0.
void SetSlot0(KKObjectBase* constructor, KKObjectBase* prototype) {
  RValue slot;
  slot.obj = prototype;
  slot.flags = 0;
  slot.kind = KIND_OBJECT;
  JS_SetInternalSlot(constructor, JS_INTERNAL_SLOT_0, &slot, 0);
}

// `length` becomes the native function's declared argument count.
struct Method {
  const char* name;
  BuiltinRoutine function;
  int32_t length;
};

}  // namespace

// Uses the object's own "join" when it is callable, calling it with no arguments and with `this`
// as both self and other; otherwise the text is "[object " + class name + "]".
void JS_Array_ToString(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
  KKObjectBase* object = RequireSelf(self);
  if (object == nullptr) return;
  ValueGuard join;
  JS_Get(object, &join.value, "join");
  if (RValue_Kind(&join.value) != KIND_UNSET && JS_IsCallable(&join.value)) {
    JS_CallFunction(self, self, &result, join.value.obj, 0, nullptr);
    return;
  }
  const char* class_name = object->class_name != nullptr ? object->class_name : "";
  const std::string text = std::string("[object ") + class_name + "]";
  RValue_SetString(&result, text.c_str());
}

void JS_Array_Join(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  KKObjectBase* object = RequireSelf(self);
  if (object == nullptr) return;
  // Any given argument, undefined included, is converted to text and replaces the default.
  std::string separator = ",";
  if (argc >= 1) {
    separator.clear();
    if (!AppendText(&separator, &args[0], "Array.join : toString on seperator caused exception")) {
      return;
    }
  }
  const uint32_t len = LengthOf(object);
  std::string text;
  bool after_missing = false;
  // With "," the value [1, hole, 3] gives "1,3", because the hole drops the following separator,
  // while [1, undefined, 3] gives "1,,3".
  for (uint32_t k = 0; k < len; ++k) {
    // A missing element drops the separator that follows it.
    if (k > 0 && !after_missing) text += separator;
    ValueGuard element;
    GetElement(object, k, &element.value);
    after_missing = Missing(element.value);
    if (UndefinedOrNull(element.value)) continue;
    if (!AppendText(&text, &element.value, "Array.join : toString on element caused exception")) {
      return;
    }
  }
  RValue_SetString(&result, text.c_str());
}

// Each element is boxed and its own toLocaleString is called with the box as `this`. An element
// without a callable toLocaleString adds no text, yet the separator before it stays.
void JS_Array_ToLocaleString(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
  KKObjectBase* object = RequireSelf(self);
  if (object == nullptr) return;
  const uint32_t len = LengthOf(object);
  std::string text;
  bool after_missing = false;
  for (uint32_t k = 0; k < len; ++k) {
    if (k > 0 && !after_missing) text += ",";
    ValueGuard element;
    GetElement(object, k, &element.value);
    after_missing = Missing(element.value);
    if (UndefinedOrNull(element.value)) continue;
    ValueGuard boxed;
    if (F_JS_ToObject(&boxed.value, &element.value) != JS_STATUS_OK ||
        RValue_Kind(&boxed.value) != KIND_OBJECT) {
      JS_ThrowTypeError("Array.toLocaleString : toString on element caused exception");
      return;
    }
    ValueGuard method;
    JS_Get(boxed.value.obj, &method.value, "toLocaleString");
    if (RValue_Kind(&method.value) == KIND_UNSET || !JS_IsCallable(&method.value)) continue;
    ValueGuard local;
    CInstance* as_self = JS_AsSelf(boxed.value.obj);
    if (JS_CallFunction(as_self, as_self, &local.value, method.value.obj, 0, nullptr) ==
        JS_STATUS_UNWINDING) {
      return;
    }
    if (!AppendText(&text, &local.value,
                    "Array.toLocaleString : toString on element caused exception")) {
      return;
    }
  }
  RValue_SetString(&result, text.c_str());
}

// The result array is created before `this` is read, so it exists even when a conversion throws.
// Item -1 stands for `this`, followed by each argument in order.
void JS_Array_Concat(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                     RValue* args) {
  JS_NewArrayObject(&result, self, other, 0);
  KKObjectBase* array = result.obj;
  int64_t next = 0;
  RValue this_value;
  KKObjectBase* this_object = JS_SelfObject(self);
  if (this_object != nullptr) {
    this_value.obj = this_object;
    this_value.flags = 0;
    this_value.kind = KIND_OBJECT;
  } else {
    RValue_SetUndefined(&this_value);
  }
  for (int32_t i = -1; i < argc; ++i) {
    // Array objects give their present elements; every other value, `this` included, is converted
    // and added as one string element. For example, [1, hole, 2].concat(3) gives 1, 2, "3".
    const RValue* item = i < 0 ? &this_value : &args[i];
    KKObjectBase* store =
        RValue_Kind(item) == KIND_OBJECT ? JS_Array_GetStore(item->obj) : nullptr;
    if (store != nullptr) {
      // Holes are dropped: the elements after them close up.
      for (int32_t k = 0; k < store->slot_count; ++k) {
        if (RValue_Kind(&store->slots[k]) != KIND_UNSET) ResultPut(array, next++, &store->slots[k]);
      }
      continue;
    }
    ValueGuard text;
    const int status = JS_ToString(&text.value, item);
    if (status == JS_STATUS_UNWINDING) return;
    if (status != JS_STATUS_OK) {
      JS_ThrowTypeError("Array.concat : toString on element caused exception");
      return;
    }
    ResultPut(array, next++, &text.value);
  }
}

// An empty object returns undefined and writes no "length".
void JS_Array_Pop(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
  KKObjectBase* object = RequireSelf(self);
  if (object == nullptr) return;
  const uint32_t len = LengthOf(object);
  RValue_Free(&result);
  RValue_SetUndefined(&result);
  if (len == 0) return;
  ValueGuard element;
  GetElement(object, len - 1, &element.value);
  // Take moves the value into the result, so the guard has nothing left to release.
  if (!Missing(element.value)) result = element.Take();
  DeleteElement(object, len - 1);
  PutLength(object, len - 1);
}

void JS_Array_Push(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  KKObjectBase* object = RequireSelf(self);
  if (object == nullptr) return;
  KKObjectBase* store = JS_Array_GetStore(object);
  // Fast path for one value on an Array object, written straight at the store's slot count. If the
  // store refuses the index, the count is unchanged and the old length is returned.
  if (store != nullptr && argc == 1) {
    JS_ArrayStore_Put(store, store->slot_count, &args[0]);
    RValue_Free(&result);
    RValue_SetReal(&result, store->slot_count);
    return;
  }
  // The count is a double so it keeps rising past 2^32 - 1, and "length" receives that value.
  double n = LengthOf(object);
  for (int32_t i = 0; i < argc; ++i, ++n) {
    // Indices past 2^32 - 1 have no numeric name; they stay unwritten.
    if (n <= double(UINT32_MAX)) PutElement(object, uint32_t(n), &args[i]);
  }
  PutLength(object, n);
  RValue_Free(&result);
  RValue_SetReal(&result, n);
}

void JS_Array_Reverse(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
  KKObjectBase* object = RequireSelf(self);
  if (object == nullptr) return;
  const uint32_t len = LengthOf(object);
  // For a length of 5 the pairs are (0,4) and (1,3), while 2 stays in place. A pair with one hole
  // moves the hole to the other side, and a pair of two holes is left as it is.
  for (uint32_t lower = 0; lower != len / 2; ++lower) {
    const uint32_t upper = len - lower - 1;
    ValueGuard low, high;
    GetElement(object, lower, &low.value);
    GetElement(object, upper, &high.value);
    const bool low_exists = !Missing(low.value);
    const bool high_exists = !Missing(high.value);
    if (low_exists && high_exists) {
      PutElement(object, upper, &low.value);
      PutElement(object, lower, &high.value);
    } else if (low_exists) {
      PutElement(object, upper, &low.value);
      DeleteElement(object, lower);
    } else if (high_exists) {
      PutElement(object, lower, &high.value);
      DeleteElement(object, upper);
    }
  }
  RValue_SetObject(&result, object);
}

void JS_Array_Shift(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
  KKObjectBase* object = RequireSelf(self);
  if (object == nullptr) return;
  // Each element moves down by one and holes move as deletes. The top index is then deleted and
  // the length is reduced by one; an empty object still has 0 written to "length".
  const uint32_t len = LengthOf(object);
  RValue_Free(&result);
  RValue_SetUndefined(&result);
  if (len == 0) {
    PutLength(object, 0);
    return;
  }
  ValueGuard first;
  GetElement(object, 0, &first.value);
  for (uint32_t k = 1; k < len; ++k) {
    ValueGuard element;
    GetElement(object, k, &element.value);
    if (Missing(element.value)) {
      DeleteElement(object, k - 1);
    } else {
      PutElement(object, k - 1, &element.value);
    }
  }
  DeleteElement(object, len - 1);
  PutLength(object, len - 1);
  // Element 0 was read before the loop overwrote it, so the result holds the original first value.
  if (!Missing(first.value)) result = first.Take();
}

// For a length of 5, slice(1, -1) copies indices 1..3 into 0..2. Holes in that range stay
// unwritten in the result.
void JS_Array_Slice(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                    RValue* args) {
  KKObjectBase* object = RequireSelf(self);
  if (object == nullptr) return;
  JS_NewArrayObject(&result, self, other, 0);
  KKObjectBase* array = result.obj;
  const uint32_t len = LengthOf(object);
  const uint32_t start = RelativeIndex(argc, args, 0, len, 0);
  const uint32_t end = RelativeIndex(argc, args, 1, len, len);
  for (uint32_t n = 0; start + n < end; ++n) {
    ValueGuard element;
    GetElement(object, start + n, &element.value);
    if (!Missing(element.value)) ResultPut(array, n, &element.value);
  }
}

void JS_Array_Splice(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                     RValue* args) {
  KKObjectBase* object = RequireSelf(self);
  if (object == nullptr) return;
  JS_NewArrayObject(&result, self, other, 0);
  KKObjectBase* removed = result.obj;
  const uint32_t len = LengthOf(object);
  const uint32_t start = RelativeIndex(argc, args, 0, len, 0);
  // Without a delete count nothing is deleted (ToInteger of undefined).
  int64_t count = argc >= 2 ? Arg_GetInt32(args, 1) : 0;
  if (count < 0) count = 0;
  // The count is clamped to 0 .. len - start, so the deleted range never passes the end.
  if (count > int64_t(len - start)) count = len - start;
  const uint32_t deleted = uint32_t(count);
  const uint32_t items = argc > 2 ? uint32_t(argc - 2) : 0;

  // The removed elements keep their offsets from start in the result, and holes among them stay
  // holes.
  for (uint32_t k = 0; k < deleted; ++k) {
    ValueGuard element;
    GetElement(object, start + k, &element.value);
    if (!Missing(element.value)) ResultPut(removed, k, &element.value);
  }
  auto move = [object](uint32_t from, uint32_t to) {
    ValueGuard element;
    GetElement(object, from, &element.value);
    if (Missing(element.value)) {
      DeleteElement(object, to);
    } else {
      PutElement(object, to, &element.value);
    }
  };
  // Example: on [a,b,c,d,e], splice(1,2,x) gives deleted 2 and items 1. The moves (3→2) and (4→3)
  // give a,b,d,e,e; then index 4 is deleted and x is written at 1, giving [a,x,d,e] with a length
  // of 4.
  if (items < deleted) {
    // The loop runs upward so each source, which lies above its destination, is read before it is
    // overwritten.
    for (uint32_t k = start; k < len - deleted; ++k) move(k + deleted, k + items);
    for (uint32_t k = len; k > len - deleted + items; --k) DeleteElement(object, k - 1);
  } else if (items > deleted) {
    // The loop runs downward so that moving elements up never overwrites one still unread. On
    // [a,b,c], splice(1,0,x,y) moves 2→4 and then 1→3.
    for (uint32_t k = len - deleted; k > start; --k) move(k + deleted - 1, k + items - 1);
  }
  for (uint32_t i = 0; i < items; ++i) PutElement(object, start + i, &args[2 + i]);
  PutLength(object, double(len) - deleted + items);
}

void JS_Array_Unshift(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  // Works only on an Array object's store, and the length limit is checked before anything
  // changes.
  KKObjectBase* store = RequireStore(self);
  if (store == nullptr) return;
  const int64_t n = store->slot_count;
  const int64_t c = argc > 0 ? argc : 0;
  if (n + c > JS_ARRAY_MAX_LENGTH) {
    JS_ThrowRangeError("NoMessage");
    return;
  }
  RValue_Free(&result);
  // The new length is returned even when there is nothing to insert.
  RValue_SetReal(&result, double(n + c));
  if (c == 0) return;
  GCOwnerScope owner(store);
  // Copied before the slot array moves: an argument can be one of its
  // elements.
  RValue* copies = static_cast<RValue*>(MM_Alloc(uint64_t(c) * sizeof(RValue)));
  for (int64_t i = 0; i < c; ++i) RValue_CopyConstruct(&copies[i], &args[i]);
  // Slots past the length are unset: dropping spare capacity frees nothing.
  store->slots =
      static_cast<RValue*>(MM_ReAlloc(store->slots, uint64_t(n + c) * sizeof(RValue)));
  // The existing elements shift up bitwise without any change to their references. The front slots
  // then take the copies bitwise, so freeing the copy buffer releases no values.
  std::memmove(store->slots + c, store->slots, size_t(n) * sizeof(RValue));
  for (int64_t i = 0; i < c; ++i) {
    store->slots[i] = copies[i];
    store->slots[i].flags = JS_PROPERTY_HIDDEN;
  }
  MM_Free(copies);
  // The capacity becomes exactly the new length, with no spare room left.
  store->slot_capacity = int32_t(n + c);
  store->slot_count = int32_t(n + c);
}

void JS_Array_IndexOf(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  KKObjectBase* store = RequireStore(self);
  if (store == nullptr) return;
  RValue_Free(&result);
  RValue_SetReal(&result, -1);
  if (store->slot_count == 0) return;
  // The search value is a bitwise view of the argument and is never released here.
  RValue search;
  if (argc >= 1) {
    search = args[0];
  } else {
    RValue_SetUndefined(&search);
  }
  // A negative start compares as a huge unsigned index: nothing is found.
  const uint32_t start = argc >= 2 ? uint32_t(Arg_GetInt32(args, 1)) : 0;
  for (uint32_t k = start; k < uint32_t(store->slot_count); ++k) {
    const RValue* slot = &store->slots[k];
    // Holes are skipped and the comparison is strict equality; the result's kind is already
    // number, so only its value is set.
    if (RValue_Kind(slot) != KIND_UNSET && JS_StrictEquals(slot, &search)) {
      result.real = k;
      return;
    }
  }
}

void JS_Array_LastIndexOf(RValue& result, CInstance* self, CInstance*, int32_t argc,
                          RValue* args) {
  KKObjectBase* store = RequireStore(self);
  if (store == nullptr) return;
  RValue_Free(&result);
  RValue_SetReal(&result, -1);
  const int64_t len = store->slot_count;
  if (len == 0) return;
  RValue search;
  if (argc >= 1) {
    search = args[0];
  } else {
    RValue_SetUndefined(&search);
  }
  // For a length of 4, a start of 10 becomes 3. A negative start leaves the loop empty, so the
  // result stays -1.
  int64_t start = argc >= 2 ? Arg_GetInt32(args, 1) : len - 1;
  // A start at or past the end searches from the last element.
  if (start >= len) start = len - 1;
  for (int64_t k = start; k >= 0; --k) {
    const RValue* slot = &store->slots[k];
    if (RValue_Kind(slot) != KIND_UNSET && JS_StrictEquals(slot, &search)) {
      result.real = double(k);
      return;
    }
  }
}

void JS_InitArrayPrototype() {
  RValue value;
  RValue_SetUndefined(&value);
  JS_NewPlainObject(&value);
  // The prototype is a plain object whose class name is set by hand, and it is published globally
  // before its methods are added.
  KKObjectBase* prototype = value.obj;
  prototype->class_name = "[[Array]]";
  g_JSArrayPrototype = prototype;

  static const Method kMethods[] = {
      {"toString", JS_Array_ToString, 0},   {"toLocaleString", JS_Array_ToLocaleString, 0},
      {"concat", JS_Array_Concat, 1},       {"join", JS_Array_Join, 0},
      {"pop", JS_Array_Pop, 0},             {"push", JS_Array_Push, 1},
      {"reverse", JS_Array_Reverse, 0},     {"shift", JS_Array_Shift, 0},
      {"slice", JS_Array_Slice, 2},         {"sort", JS_Array_Sort, 1},
      {"splice", JS_Array_Splice, 2},       {"unshift", JS_Array_Unshift, 1},
      {"indexOf", JS_Array_IndexOf, 1},     {"lastIndexOf", JS_Array_LastIndexOf, 1},
      {"every", JS_Array_Every, 1},         {"some", JS_Array_Some, 1},
      {"forEach", JS_Array_ForEach, 1},     {"map", JS_Array_Map, 1},
      {"filter", JS_Array_Filter, 1},       {"reduce", JS_Array_Reduce, 1},
      {"reduceRight", JS_Array_ReduceRight, 1},
  };
  // Each method is added with the hidden flag.
  for (const Method& method : kMethods) {
    prototype->AddObjectMember(method.name,
                               JS_NewNativeFunction(method.function, method.length, false),
                               JS_PROPERTY_HIDDEN);
  }

  // The same routine serves both calls and construction. isArray hangs on the constructor,
  // prototype.constructor points back to it, and slot 0 links the constructor to the prototype.
  CScriptRef* constructor = JS_NewNativeFunction(JS_Array_Construct, 0, false);
  ScriptRef_SetConstruct(constructor, JS_Array_Construct);
  constructor->AddObjectMember("isArray", JS_NewNativeFunction(JS_Array_IsArray, 0, false), 0);
  prototype->AddObjectMember("constructor", constructor, 0);
  SetSlot0(constructor, prototype);
  // "Array" is installed only when the global object already exists.
  if (g_JSGlobalObject != nullptr) g_JSGlobalObject->AddObjectMember("Array", constructor, 0);
}
