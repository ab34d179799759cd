// Properties of the struct runtime's objects: the default callbacks and the
// internal operations built on them.
#include "runner/core/structs/js_object.h"

#include <cstring>

#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/script_ref.h"
#include "runner/core/structs/js_array_object.h"
#include "runner/core/structs/js_conversions.h"
#include "runner/core/structs/js_errors.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_globals.h"

namespace {

// Zeroes the payload and the flag word as well as setting the kind, so a member left unset (as
// JS_Object_Delete leaves one) carries no stale pointer or attribute bits.
inline void SetUnset(RValue* v) {
  v->i64 = 0;
  v->flags = 0;
  v->kind = KIND_UNSET;
}

// Unset means no member at all; undefined counts too, so the put callback and JS_CanPut treat a
// member holding undefined as missing.
inline bool IsAbsent(const RValue* v) {
  uint32_t kind = RValue_Kind(v);
  return kind == KIND_UNSET || kind == KIND_UNDEFINED;
}

// The put and delete callbacks and internal slots use the slot array of an
// object that has one long enough for the key, the member map otherwise.
RValue* MemberSlot(KKObjectBase* object, int32_t key, bool create) {
  // Keys 0 and 1 land in the slot array when it exists and is long enough (key 1 needs a
  // slot_count of at least 2); a negative key always goes to the member map.
  if (object->slots != nullptr && key >= 0 && key < object->slot_count) {
    return &object->slots[key];
  }
  // With create false the lookup can give null, which callers read as absent.
  return create ? object->GetOrCreateSlot(key) : object->FindSlot(key);
}

// Replaces a slot's value with a copy of `value` and sets its flag word. The
// copy is made before the release, so a value that the slot alone kept alive
// survives. Accessor halves (kind accessor) are stored as they are, since a
// value copy carries no payload for that kind.
void StoreInto(KKObjectBase* container, RValue* slot, const RValue* value, uint32_t flags) {
  RValue copy;
  if (RValue_Kind(value) == KIND_ACCESSOR) {
    copy = *value;
    // The bitwise copy is followed by the write barrier so the collector learns that the container
    // now refers to the half's object.
    GC_WriteBarrier(container, copy.obj);
  } else {
    GCOwnerScope owner(container);
    RValue_CopyConstruct(&copy, value);
  }
  RValue_Free(slot);
  *slot = copy;
  // The flag word is set after the assignment because the whole-value assignment copied the
  // source's flags.
  slot->flags = flags;
}

// A null callback defers to the nearest ancestor's, applied to the object
// the operation started from.
JSGetCallback ServingGet(KKObjectBase* object) {
  // The callback found is later called with the object the walk started from, not with the
  // ancestor that owns it, so a child with no get callback is read from its own members by, for
  // example, its prototype's JS_Object_Get.
  for (KKObjectBase* o = object; o != nullptr; o = o->prototype) {
    if (o->get_callback != nullptr) return o->get_callback;
  }
  return nullptr;
}

JSPutCallback ServingPut(KKObjectBase* object) {
  for (KKObjectBase* o = object; o != nullptr; o = o->prototype) {
    if (o->put_callback != nullptr) return o->put_callback;
  }
  // Unlike ServingGet, a chain with no put callback still gets the default writer, so a define
  // always has one.
  return JS_Object_Put;
}

// With no serving get callback the object has no readable own properties: out is unset.
void OwnLookup(KKObjectBase* object, RValue* out, const char* name) {
  if (JSGetCallback get = ServingGet(object)) {
    get(object, out, name);
  } else {
    SetUnset(out);
  }
}

// Getter (0) or setter (1) slot of an accessor object; null when missing.
RValue* AccessorHalf(const RValue* accessor, int32_t half) {
  // Half 0 is the getter and half 1 the setter, both held as internal slots of the accessor
  // object.
  return JS_GetInternalSlot(accessor->obj, half);
}

inline bool HalfIsMissing(const RValue* half) { return half == nullptr || IsAbsent(half); }

// The function object held by an accessor half, or null.
CScriptRef* HalfFunction(const RValue* half) {
  // Only a half of kind accessor whose object is a script reference yields a function; any other
  // half, a null one included, gives null and the caller skips the call.
  if (half == nullptr || RValue_Kind(half) != KIND_ACCESSOR || half->obj == nullptr ||
      half->obj->object_kind != OBJECT_KIND_SCRIPTREF) {
    return nullptr;
  }
  return static_cast<CScriptRef*>(half->obj);
}

// The builtin-variable accessor that a function made by
// JS_NewCppBuiltinFunction carries, or null.
void* CppBuiltinOf(CScriptRef* f) {
  // A negative id means no member of that name exists in the variable table, so no function can
  // carry one.
  int32_t id = Code_Variable_FindMember("[[Call_Cpp_Builtin]]");
  if (id < 0) return nullptr;
  const RValue* member = f->FindSlot(id);
  // Only a pointer-kind member counts; a member of any other kind gives null.
  return member != nullptr && RValue_Kind(member) == KIND_PTR ? member->ptr : nullptr;
}

KKObjectBase* NewAccessorObject() {
  return KKObjectBase_AllocPooled(2, KIND_UNSET, OBJECT_KIND_ACCESSOR, false);
}

// The half is stored with kind accessor, which StoreInto copies bitwise with a write barrier
// instead of through the value copy.
void SetAccessorHalf(KKObjectBase* accessor, int32_t half, KKObjectBase* function) {
  RValue v;
  v.obj = function;
  v.flags = 0;
  v.kind = KIND_ACCESSOR;
  JS_SetInternalSlot(accessor, half, &v, 0);
}

inline CInstance* AsSelf(KKObjectBase* object) { return reinterpret_cast<CInstance*>(object); }

// True only for a non-empty run of ASCII digits; a sign, space or dot fails, while leading zeros
// pass, so "007" is later read as index 7.
bool IsDecimalIndex(const char* name) {
  if (name[0] == '\0') return false;
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
  }
  return true;
}

// Delete by index on "Array" and "Arguments" objects: the element becomes
// undefined; false for an index outside the element store.
bool DeleteElement(KKObjectBase* object, const char* name) {
  // The element store is an object held in internal slot 1; without one there is nothing to
  // delete.
  const RValue* store_value = JS_GetInternalSlot(object, JS_INTERNAL_SLOT_1);
  if (store_value == nullptr || RValue_Kind(store_value) != KIND_OBJECT ||
      store_value->obj == nullptr) {
    return false;
  }
  KKObjectBase* store = store_value->obj;
  int64_t index = 0;
  for (const char* p = name; *p != '\0'; ++p) {
    // The bound is checked after each digit, so the index cannot run past the store before
    // failing: with 5 elements, "12" stops at 12 >= 5 while "3" passes.
    index = index * 10 + (*p - '0');
    if (index >= store->slot_count) return false;
  }
  if (store->slots == nullptr) return false;
  RValue_Free(&store->slots[index]);
  return true;
}

}  // namespace

// Compares by content with strcmp, so any equal string matches, not only the same literal.
bool JS_HasClass(const KKObjectBase* object, const char* class_name) {
  return object != nullptr && object->class_name != nullptr &&
         std::strcmp(object->class_name, class_name) == 0;
}

RValue* JS_GetInternalSlot(KKObjectBase* object, int32_t key) {
  return MemberSlot(object, key, false);
}

void JS_SetInternalSlot(KKObjectBase* object, int32_t key, const RValue* value, uint32_t flags) {
  // The member is created on demand, so setting an internal slot does not fail for want of a slot.
  StoreInto(object, MemberSlot(object, key, true), value, flags);
}

void JS_NewPlainObject(RValue* value) {
  RValue_SetNewObject(value);
  KKObjectBase* o = value->obj;
  // The prototype pointer is written directly, so the write barrier follows it.
  o->prototype = g_JSObjectPrototype;
  GC_WriteBarrier(o, g_JSObjectPrototype);
  o->flags |= OBJECT_FLAG_EXTENSIBLE;
  o->class_name = "Object";
  o->get_callback = JS_Object_Get;
  o->put_callback = JS_Object_Put;
  o->delete_callback = JS_Object_Delete;
}

void JS_Object_Get(KKObjectBase* object, RValue* out, const char* name) {
  SetUnset(out);
  // Returning here before Code_Variable_FindOrAdd keeps a read on a member-less object from adding
  // the name to the variable table.
  if (object->member_map == nullptr) return;
  int32_t id = Code_Variable_FindOrAdd(name);
  if (id < 0) return;
  // A bitwise copy: out shares the slot's payload, so the caller must not release it.
  if (const RValue* slot = object->FindSlot(id)) *out = *slot;
}

int JS_Object_Put(KKObjectBase* object, const char* name, RValue* descriptor, bool throw_flag) {
  GCOwnerScope owner(object);
  // A refusal reports JS_PUT_THROW only when the caller asked for throwing; the caller then raises
  // the error.
  const int reject = throw_flag ? JS_PUT_THROW : JS_PUT_REFUSED;
  RValue current;
  // The current property is read through the serving get callback, so what that callback does not
  // report counts as absent here.
  OwnLookup(object, &current, name);

  // A new property takes the descriptor's own flag word as it is: a descriptor from
  // JS_ToPropertyDescriptor with only enumerable set gives a member that is neither writable nor
  // configurable.
  if (IsAbsent(&current)) {
    if (!object->IsExtensible()) return reject;
    int32_t id = Code_Variable_FindOrAdd(name);
    if (id < 0) return JS_PUT_DONE;
    StoreInto(object, MemberSlot(object, id, true), descriptor, descriptor->flags);
    return JS_PUT_DONE;
  }
  // An unset descriptor changes nothing on an existing property.
  if (JS_IsGenericDescriptor(descriptor)) return JS_PUT_DONE;
  if (JS_ValuesIdentical(&current, descriptor) && current.flags == descriptor->flags) {
    return JS_PUT_DONE;
  }
  const bool configurable = (current.flags & JS_PROPERTY_CONFIGURABLE) != 0;
  // A non-configurable property may not become configurable, nor become enumerable when it was
  // not.
  if (!configurable) {
    if ((descriptor->flags & JS_PROPERTY_CONFIGURABLE) != 0) return reject;
    if ((descriptor->flags & JS_PROPERTY_ENUMERABLE) != 0 &&
        (current.flags & JS_PROPERTY_ENUMERABLE) == 0) {
      return reject;
    }
  }
  uint32_t new_flags = descriptor->flags;
  const bool current_is_data = JS_IsDataDescriptor(&current);
  // Switching between data and accessor needs a configurable property; in the mask below, current
  // 0x6 and descriptor 0x7 give 0x7 & (0x6 | ~0x3) = 0x6, dropping enumerable and keeping
  // writable.
  if (current_is_data != JS_IsDataDescriptor(descriptor)) {
    if (!configurable) return reject;
    // Only the enumerable and configurable bits that both sides have survive.
    new_flags = descriptor->flags &
                (current.flags | ~uint32_t(JS_PROPERTY_ENUMERABLE | JS_PROPERTY_CONFIGURABLE));
  } else if (!current_is_data) {
    VM_ReportError("these are both accessors i guess??");
  } else if (!configurable && (current.flags & JS_PROPERTY_WRITABLE) == 0) {
    if ((descriptor->flags & JS_PROPERTY_WRITABLE) != 0) return reject;
    if (!JS_ValuesIdentical(&current, descriptor)) return reject;
  }

  // Code_Variable_FindMember does not register the name; when no slot exists the member is added
  // with the merged flags.
  int32_t id = Code_Variable_FindMember(name);
  RValue* slot = id >= 0 ? MemberSlot(object, id, false) : nullptr;
  if (slot == nullptr) {
    object->AddValueMember(name, descriptor, new_flags);
  } else {
    StoreInto(object, slot, descriptor, new_flags);
  }
  return JS_PUT_DONE;
}

void JS_Object_Delete(KKObjectBase* object, RValue* out, const char* name, bool strict) {
  // out starts as false; its real field is then set to 1 or 0 as the answer.
  RValue_SetBool(out, false);
  // Digit names on arrays and arguments objects go to the element store; a name like "2" on a
  // plain object falls through to the members.
  if (IsDecimalIndex(name) && (JS_HasClass(object, "Array") || JS_HasClass(object, "Arguments"))) {
    out->real = DeleteElement(object, name) ? 1.0 : 0.0;
    return;
  }
  int32_t id = Code_Variable_FindMember(name);
  RValue* slot = id >= 0 ? MemberSlot(object, id, false) : nullptr;
  // A member never added, or already unset, counts as deleted and gives true.
  if (slot != nullptr && RValue_Kind(slot) != KIND_UNSET) {
    if ((slot->flags & JS_PROPERTY_CONFIGURABLE) == 0) {
      // A non-configurable member gives false, after a TypeError when strict.
      if (strict) {
        JS_ThrowTypeError("Trying to delete a non-configurable variable in a strict mode script.");
      }
      return;
    }
    // The map entry stays: an unset member counts as absent everywhere.
    RValue_Free(slot);
    SetUnset(slot);
  }
  out->real = 1.0;
}

uint32_t JS_GetProperty(KKObjectBase* object, RValue* out, const char* name) {
  SetUnset(out);
  // Stops at the first object whose serving get gives a value that is not unset, so an own member
  // holding undefined shadows the prototype's.
  for (KKObjectBase* o = object; o != nullptr; o = o->prototype) {
    OwnLookup(o, out, name);
    if (RValue_Kind(out) != KIND_UNSET) break;
  }
  return RValue_Kind(out);
}

void JS_Get(KKObjectBase* object, RValue* out, const char* name) {
  JS_GetProperty(object, out, name);
  if (out->kind == KIND_UNDEFINED || out->kind == KIND_UNSET) return;
  if (JS_IsAccessor(out)) {
    // The accessor is kept in a local because out is overwritten with undefined; with no getter
    // half the read gives undefined.
    RValue accessor = *out;
    RValue_SetUndefined(out);
    if (!HalfIsMissing(AccessorHalf(&accessor, 0))) JS_CallGetter(object, out, &accessor);
    return;
  }
  // The caller owns what it reads: a getter it ran could otherwise free a
  // borrowed string under it.
  RValue view = *out;
  RValue_CopyConstruct(out, &view);
}

void JS_GetOwnProperty(KKObjectBase* object, RValue* out, const char* name) {
  OwnLookup(object, out, name);
}

int JS_DefineOwnProperty(KKObjectBase* object, const char* name, RValue* descriptor,
                         bool throw_flag) {
  // The serving put callback is applied to the original object, as the get callbacks are.
  return ServingPut(object)(object, name, descriptor, throw_flag);
}

bool JS_HasProperty(KKObjectBase* object, const char* name) {
  RValue v;
  // The object itself is read through its serving get; the rest of the chain through
  // JS_GetProperty from the prototype.
  OwnLookup(object, &v, name);
  if (RValue_Kind(&v) != KIND_UNSET) return true;
  return object->prototype != nullptr && JS_GetProperty(object->prototype, &v, name) != KIND_UNSET;
}

bool JS_CanPut(KKObjectBase* object, const char* name) {
  RValue own;
  OwnLookup(object, &own, name);
  // An own accessor is writable when it has a setter half.
  if (JS_IsAccessor(&own)) return !HalfIsMissing(AccessorHalf(&own, 1));
  if (!IsAbsent(&own)) return (own.flags & JS_PROPERTY_WRITABLE) != 0;
  if (object->prototype == nullptr) return object->IsExtensible();
  RValue d = own;
  // An own undefined member is not unset, so the prototype is not consulted and the absent test
  // below answers from extensibility.
  if (RValue_Kind(&d) == KIND_UNSET) JS_GetProperty(object->prototype, &d, name);
  // Nothing inherited, or an inherited accessor, defers to whether the object can gain members; an
  // inherited data property decides by its writable bit, so a read-only prototype member blocks
  // assignment on the child.
  if (IsAbsent(&d) || JS_IsAccessor(&d)) return object->IsExtensible();
  return (d.flags & JS_PROPERTY_WRITABLE) != 0;
}

int JS_PutProperty(KKObjectBase* object, const RValue* value, const char* name, bool throw_flag) {
  if (!JS_CanPut(object, name)) {
    if (throw_flag) JS_ThrowTypeError("NoMessage");
    return JS_PUT_REFUSED;
  }
  RValue own;
  OwnLookup(object, &own, name);
  // A bitwise view of the value; the put callback makes its own copy.
  RValue descriptor = *value;
  // When the own property is absent or an accessor, an accessor found here or up the chain takes
  // the write through its setter.
  if (RValue_Kind(&own) == KIND_UNSET || JS_IsAccessor(&own)) {
    RValue d = own;
    if (RValue_Kind(&d) == KIND_UNSET && object->prototype != nullptr) {
      JS_GetProperty(object->prototype, &d, name);
    }
    if (JS_IsAccessor(&d)) return JS_CallSetter(object, value, &d);
    // A new data property gets all three attributes.
    descriptor.flags = JS_PROPERTY_DEFAULT;
  } else {
    // An existing data property keeps its attributes.
    descriptor.flags = own.flags;
    // Existing members of arrays and arguments objects are written by their class's writer instead
    // of the put callback.
    if (JS_HasClass(object, "Array")) return JS_Array_PutByName(object, &descriptor, name);
    if (JS_HasClass(object, "Arguments")) return JS_Arguments_PutByName(object, &descriptor, name);
  }
  return ServingPut(object)(object, name, &descriptor, throw_flag);
}

bool JS_ValuesIdentical(const RValue* a, const RValue* b) {
  uint32_t kind = RValue_Kind(a);
  // Only kinds numbered up to KIND_NULL are compared; any other kind is never identical, even to
  // itself.
  if (kind != RValue_Kind(b) || kind > KIND_NULL) return false;
  switch (kind) {
    // Compared with ==, so NaN is not identical to NaN and 0 is identical to -0.
    case KIND_NUMBER: return a->real == b->real;
    case KIND_INT32: return a->i32 == b->i32;
    case KIND_INT64: return a->i64 == b->i64;
    case KIND_STRING: {
      // A null string or null text compares as the empty string.
      const char* ta =
          a->str != nullptr && a->str->text != nullptr ? a->str->text : "";
      const char* tb =
          b->str != nullptr && b->str->text != nullptr ? b->str->text : "";
      return std::strcmp(ta, tb) == 0;
    }
    case KIND_UNDEFINED:
    case KIND_NULL: return true;
    // Objects are identical only as the same pointer.
    case KIND_OBJECT: return a->obj == b->obj;
    default: return false;
  }
}

bool JS_IsAccessor(const RValue* value) {
  return RValue_Kind(value) == KIND_OBJECT && value->obj != nullptr &&
         value->obj->object_kind == OBJECT_KIND_ACCESSOR;
}

bool JS_IsDataDescriptor(const RValue* descriptor) {
  // Any set kind that is not an accessor is data, undefined included.
  return RValue_Kind(descriptor) != KIND_UNSET && !JS_IsAccessor(descriptor);
}

bool JS_IsGenericDescriptor(const RValue* descriptor) {
  return RValue_Kind(descriptor) == KIND_UNSET;
}

void JS_CallGetter(KKObjectBase* self, RValue* out, const RValue* accessor) {
  if (!JS_IsAccessor(accessor)) return;
  const RValue* half = AccessorHalf(accessor, 0);
  // With no getter half out is only released; a half that is not a function leaves out untouched.
  if (half == nullptr || RValue_Kind(half) == KIND_UNSET) {
    RValue_Free(out);
    return;
  }
  CScriptRef* f = HalfFunction(half);
  if (f == nullptr) return;
  // Callees are tried in order: script code, a native routine, then a builtin-variable getter as
  // made by JS_NewNativeAccessor.
  if (CCode* code = g_FunctionScriptServices.script_code(f)) {
    RValue_Free(out);
    GCOwnerScope owner(self);
    g_FunctionScriptServices.run(f, code, AsSelf(self), AsSelf(self), out, 0, nullptr,
                         VMFunctionCall::kAccessor);
  } else if (BuiltinRoutine native = ScriptRef_GetBuiltin(f)) {
    RValue_Free(out);
    native(*out, AsSelf(self), AsSelf(self), 0, nullptr);
  } else if (void* cpp = CppBuiltinOf(f)) {
    RValue_Free(out);
    // The variable getter fills an unset out, with the object as instance and 0 as its second
    // argument.
    SetUnset(out);
    reinterpret_cast<BuiltinVariableGetter>(cpp)(AsSelf(self), 0, out);
  }
}

int JS_CallSetter(KKObjectBase* self, const RValue* value, const RValue* accessor) {
  if (!JS_IsAccessor(accessor)) return 0;
  CScriptRef* f = HalfFunction(AccessorHalf(accessor, 1));
  if (f == nullptr) return 0;
  if (CCode* code = g_FunctionScriptServices.script_code(f)) {
    // A counted copy: the script may overwrite its argument.
    RValue argument;
    RValue_CopyConstruct(&argument, value);
    RValue scratch;
    RValue_SetUndefined(&scratch);
    {
      GCOwnerScope owner(self);
      g_FunctionScriptServices.run(f, code, AsSelf(self), AsSelf(self), &scratch, 1, &argument,
                           VMFunctionCall::kAccessor);
    }
    RValue_Free(&argument);
    RValue_Free(&scratch);
    return 1;
  }
  // Native and variable setters get a bitwise copy of the value, not a counted one.
  RValue argument = *value;
  if (BuiltinRoutine native = ScriptRef_GetBuiltin(f)) {
    RValue scratch;
    RValue_SetUndefined(&scratch);
    native(scratch, AsSelf(self), AsSelf(self), 1, &argument);
    RValue_Free(&scratch);
    return 1;
  }
  if (void* cpp = CppBuiltinOf(f)) {
    reinterpret_cast<BuiltinVariableSetter>(cpp)(AsSelf(self), 0, &argument);
    return 1;
  }
  // No recognised callee gives 0, the same value as JS_PUT_REFUSED when returned from
  // JS_PutProperty.
  return 0;
}

void JS_FromPropertyDescriptor(RValue* out, const RValue* descriptor) {
  // No descriptor leaves out released rather than making an object.
  if (descriptor->kind == KIND_UNDEFINED || descriptor->kind == KIND_UNSET) {
    RValue_Free(out);
    return;
  }
  // Counted, since out may be the descriptor itself.
  RValue d;
  RValue_CopyConstruct(&d, descriptor);
  JS_NewPlainObject(out);
  KKObjectBase* o = out->obj;
  // The put callback is looked up once and used for every field.
  JSPutCallback put = ServingPut(o);
  RValue v;
  // An accessor descriptor yields get, set, enumerable and configurable; a data descriptor yields
  // value, writable, enumerable and configurable.
  if (JS_IsAccessor(&d)) {
    static const char* const kHalfNames[2] = {"get", "set"};
    for (int32_t half = 0; half < 2; ++half) {
      CScriptRef* f = HalfFunction(AccessorHalf(&d, half));
      // A missing half stores a null object pointer of kind object.
      v.obj = f;
      v.flags = JS_PROPERTY_DEFAULT;
      v.kind = KIND_OBJECT;
      put(o, kHalfNames[half], &v, false);
    }
  } else {
    // A bitwise view of the counted local d; the put copies it.
    v = d;
    v.flags = JS_PROPERTY_DEFAULT;
    put(o, "value", &v, false);
    RValue_SetBool(&v, (d.flags & JS_PROPERTY_WRITABLE) != 0);
    v.flags = JS_PROPERTY_DEFAULT;
    put(o, "writable", &v, false);
  }
  RValue_SetBool(&v, (d.flags & JS_PROPERTY_ENUMERABLE) != 0);
  v.flags = JS_PROPERTY_DEFAULT;
  put(o, "enumerable", &v, false);
  RValue_SetBool(&v, (d.flags & JS_PROPERTY_CONFIGURABLE) != 0);
  v.flags = JS_PROPERTY_DEFAULT;
  put(o, "configurable", &v, false);
  RValue_Free(&d);
}

int JS_ToPropertyDescriptor(RValue* descriptor, const RValue* object) {
  RValue_SetUndefined(descriptor);
  // A non-object, or an object value with a null pointer, returns 1 with the descriptor undefined.
  if (RValue_Kind(object) != KIND_OBJECT || object->obj == nullptr) return 1;
  KKObjectBase* o = object->obj;
  bool has_data_field = false;
  uint32_t flags = 0;
  RValue v;
  // With no value the descriptor stays undefined, which still counts as a data descriptor.
  if (JS_HasProperty(o, "value")) {
    JS_GetProperty(o, &v, "value");
    RValue_CopyConstruct(descriptor, &v);
    has_data_field = true;
  }
  static const struct {
    const char* name;
    uint32_t bit;
  } kAttributes[] = {{"enumerable", JS_PROPERTY_ENUMERABLE},
                     {"configurable", JS_PROPERTY_CONFIGURABLE},
                     {"writable", JS_PROPERTY_WRITABLE}};
  // Each present attribute sets its bit when ToBoolean gives true; a present writable, even false,
  // marks the descriptor as data.
  for (const auto& attribute : kAttributes) {
    if (!JS_HasProperty(o, attribute.name)) continue;
    JS_GetProperty(o, &v, attribute.name);
    if (JS_ToBoolean(&v)) flags |= attribute.bit;
    if (attribute.bit == JS_PROPERTY_WRITABLE) has_data_field = true;
  }
  KKObjectBase* accessor = nullptr;
  static const char* const kHalfNames[2] = {"get", "set"};
  for (int32_t half = 0; half < 2; ++half) {
    if (!JS_HasProperty(o, kHalfNames[half])) continue;
    JS_GetProperty(o, &v, kHalfNames[half]);
    const bool undefined = RValue_Kind(&v) == KIND_UNDEFINED;
    // get and set must be callable or undefined and may not appear with value or writable; either
    // fault releases the descriptor and returns 1.
    if ((!undefined && !JS_IsCallable(&v)) || has_data_field) {
      RValue_Free(descriptor);
      return 1;
    }
    if (accessor == nullptr) accessor = NewAccessorObject();
    // An undefined half stays missing, so reading or writing through it acts
    // as for an accessor without that half.
    if (!undefined) SetAccessorHalf(accessor, half, v.obj);
  }
  // With get or set present, the accessor object replaces the undefined value.
  if (accessor != nullptr) {
    descriptor->obj = accessor;
    descriptor->kind = KIND_OBJECT;
  }
  // Attribute bits ride in the descriptor's flag word: {value: 3, enumerable: true} gives 3 with
  // flags 0x1.
  descriptor->flags = flags;
  return 0;
}

// The getter becomes half 0 with length 0 and the setter half 1 with length 1; a null one leaves
// its half missing.
KKObjectBase* JS_NewNativeAccessor(BuiltinVariableGetter getter, BuiltinVariableSetter setter) {
  KKObjectBase* accessor = NewAccessorObject();
  if (getter != nullptr) {
    SetAccessorHalf(accessor, 0, JS_NewCppBuiltinFunction(reinterpret_cast<void*>(getter), 0));
  }
  if (setter != nullptr) {
    SetAccessorHalf(accessor, 1, JS_NewCppBuiltinFunction(reinterpret_cast<void*>(setter), 1));
  }
  return accessor;
}

KKObjectBase* JS_NewFunctionAccessor(BuiltinRoutine getter, BuiltinRoutine setter) {
  KKObjectBase* accessor = NewAccessorObject();
  // Both routines are wrapped with length 0.
  if (getter != nullptr) SetAccessorHalf(accessor, 0, JS_NewNativeFunction(getter, 0, false));
  if (setter != nullptr) SetAccessorHalf(accessor, 1, JS_NewNativeFunction(setter, 0, false));
  return accessor;
}
