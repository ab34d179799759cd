// The `Object` constructor's functions and the Object prototype's methods.
// Where the object model's own operations differ from the standard the
// differences are kept: isSealed and isFrozen look at enumerable members
// only, and propertyIsEnumerable answers a number.
#include "runner/core/structs/js_object_prototype.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/script_ref.h"
#include "runner/core/structs/js_array_object.h"
#include "runner/core/structs/js_conversions.h"
#include "runner/core/structs/js_enumeration.h"
#include "runner/core/structs/js_errors.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_globals.h"
#include "runner/core/structs/js_object.h"

namespace {

// Arguments past argc read as one shared undefined value made on first use; callers must not write
// through it.
const RValue* ArgumentAt(int32_t argc, RValue* args, int32_t index) {
  static const RValue undefined = [] {
    RValue v;
    RValue_SetUndefined(&v);
    return v;
  }();
  return index < argc ? &args[index] : &undefined;
}

// Argument 0 when it is an object; otherwise the TypeError is raised and
// the result is null.
KKObjectBase* RequireObject(int32_t argc, RValue* args) {
  // An object value whose pointer is null does not count as an object.
  if (argc >= 1 && RValue_Kind(&args[0]) == KIND_OBJECT && args[0].obj != nullptr) {
    return args[0].obj;
  }
  // The raise is followed by a null return; every caller stops on null.
  JS_ThrowTypeError("NoMessage");
  return nullptr;
}

// Releases result's old content, then stores the pointer with flags 0.
void SetObject(RValue& result, KKObjectBase* object) {
  RValue_Free(&result);
  result.obj = object;
  result.flags = 0;
  result.kind = KIND_OBJECT;
}

// Released on every exit, a thrown script exception included.
struct ValueHolder {
  // Starting undefined lets the destructor release whether or not anything was stored.
  ValueHolder() { RValue_SetUndefined(&value); }
  ~ValueHolder() { RValue_Free(&value); }
  ValueHolder(const ValueHolder&) = delete;
  ValueHolder& operator=(const ValueHolder&) = delete;
  RValue value;
};

// ToString of a name argument: false when the conversion did not give one
// (the TypeError with the message raised for status 1).
bool NameText(const RValue* argument, std::string* name, const char* message) {
  ValueHolder text;
  // Only the type-error status raises here; any other failure returns false without raising.
  const int status = JS_ToString(&text.value, argument);
  if (status != JS_STATUS_OK) {
    if (status == JS_STATUS_TYPE_ERROR) JS_ThrowTypeError(message);
    return false;
  }
  const RefCountedString* s = text.value.str;
  *name = s != nullptr && s->text != nullptr ? s->text : "";
  return true;
}

// The own names an enumeration without prototypes lists (mask 1:
// enumerable only), taken before anything is changed.
std::vector<std::string> OwnNames(KKObjectBase* object, int32_t mask) {
  std::vector<std::string> names;
  // The iterator is drained into strings first so that later defines cannot disturb the walk.
  ForInIterator iterator(object, mask);
  ValueHolder name;
  while (iterator.GetNext(&name.value)) {
    names.emplace_back(name.value.str != nullptr ? name.value.str->text : "");
    // Each name value is released as soon as its text is copied.
    RValue_Free(&name.value);
  }
  return names;
}

// Descriptor values collected before any is defined.
struct DescriptorList {
  // The collected descriptor values are released however DefineProperties exits.
  ~DescriptorList() {
    for (auto& entry : entries) RValue_Free(&entry.second);
  }
  std::vector<std::pair<std::string, RValue>> entries;
};

// defineProperties on `object`; false when a TypeError was raised.
bool DefineProperties(KKObjectBase* object, const RValue* properties) {
  ValueHolder source;
  // Only an object value is accepted as the property list.
  if (JS_ToObjectIfObject(&source.value, properties) != JS_STATUS_OK) {
    JS_ThrowTypeError("NoMessage");
    return false;
  }
  KKObjectBase* from = source.value.obj;
  DescriptorList list;
  for (const std::string& name : OwnNames(from, 1)) {
    ValueHolder descriptor_object;
    JS_Get(from, &descriptor_object.value, name.c_str());
    // A name whose read gives unset is skipped.
    if (RValue_Kind(&descriptor_object.value) == KIND_UNSET) continue;
    RValue descriptor;
    RValue_SetUndefined(&descriptor);
    // All descriptors are converted before any is defined, so a bad descriptor anywhere leaves the
    // target unchanged.
    if (JS_ToPropertyDescriptor(&descriptor, &descriptor_object.value) != JS_STATUS_OK) {
      RValue_Free(&descriptor);
      JS_ThrowTypeError("NoMessage");
      return false;
    }
    // The descriptor value's ownership moves into the list.
    list.entries.emplace_back(name, descriptor);
  }
  for (auto& entry : list.entries) {
    // Defining stops at the first refusal; properties already defined stay.
    if (JS_DefineOwnProperty(object, entry.first.c_str(), &entry.second, true) == JS_PUT_THROW) {
      JS_ThrowTypeError("NoMessage");
      return false;
    }
  }
  return true;
}

// seal and freeze: every own member defined again without the bits.
void Restrict(RValue& result, int32_t argc, RValue* args, uint32_t cleared) {
  KKObjectBase* object = RequireObject(argc, args);
  if (object == nullptr) return;
  // Every own member is rewritten, enumerable or not.
  for (const std::string& name : OwnNames(object, 0)) {
    RValue member;
    JS_GetOwnProperty(object, &member, name.c_str());
    if (RValue_Kind(&member) == KIND_UNSET) continue;
    // The put copies the value; the view stays the member's.
    member.flags &= ~cleared;
    // JS_Object_Put is called directly rather than the serving put callback; a member with flags
    // 0x7 becomes 0x5 when sealed and 0x1 when frozen.
    if (JS_Object_Put(object, name.c_str(), &member, true) == JS_PUT_THROW) {
      JS_ThrowTypeError("NoMessage");
      return;
    }
  }
  // Extensibility is cleared only after every member passed; a refusal returns first.
  object->flags &= ~OBJECT_FLAG_EXTENSIBLE;
  SetObject(result, object);
}

// isSealed and isFrozen: enumerable members only.
void TestRestricted(RValue& result, int32_t argc, RValue* args, bool frozen) {
  KKObjectBase* object = RequireObject(argc, args);
  if (object == nullptr) return;
  // Non-enumerable members are not checked, so a hidden configurable member does not stop a sealed
  // or frozen answer.
  for (const std::string& name : OwnNames(object, 1)) {
    RValue member;
    JS_GetOwnProperty(object, &member, name.c_str());
    // Configurable fails both tests; frozen also fails on a writable data member.
    if ((member.flags & JS_PROPERTY_CONFIGURABLE) != 0 ||
        (frozen && JS_IsDataDescriptor(&member) && (member.flags & JS_PROPERTY_WRITABLE) != 0)) {
      RValue_SetBool(&result, false);
      return;
    }
  }
  // With every checked member restricted, the answer is whether the object can no longer gain
  // members.
  RValue_SetBool(&result, !object->IsExtensible());
}

// getOwnPropertyNames (mask 0) and keys (mask 1): name i as element i.
void ListNames(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args,
               int32_t mask) {
  KKObjectBase* object = RequireObject(argc, args);
  if (object == nullptr) return;
  const std::vector<std::string> names = OwnNames(object, mask);
  // The array is made at its final length; name i goes to index i.
  JS_NewArrayObject(&result, self, other, int32_t(names.size()));
  KKObjectBase* store = JS_Array_GetStore(result.obj);
  GCOwnerScope owner(store);
  for (size_t i = 0; i < names.size(); ++i) {
    ValueHolder name;
    RValue_SetString(&name.value, names[i].c_str());
    JS_ArrayStore_Put(store, int64_t(i), &name.value);
    // Each element gets the default attributes after it is stored.
    store->slots[i].flags = JS_PROPERTY_DEFAULT;
  }
}

void GetPrototypeOf(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  KKObjectBase* object = RequireObject(argc, args);
  // A null prototype gives a null pointer of kind object.
  if (object != nullptr) SetObject(result, object->prototype);
}

void GetOwnPropertyDescriptor(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  KKObjectBase* object = RequireObject(argc, args);
  if (object == nullptr) return;
  std::string name;
  if (!NameText(ArgumentAt(argc, args, 1), &name,
                "Could not convert property name to a string")) {
    return;
  }
  RValue own;
  // The own member is read as a view; JS_FromPropertyDescriptor copies it, and an absent member
  // leaves result released.
  JS_GetOwnProperty(object, &own, name.c_str());
  JS_FromPropertyDescriptor(&result, &own);
}

void GetOwnPropertyNames(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                         RValue* args) {
  ListNames(result, self, other, argc, args, 0);
}

void Keys(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  ListNames(result, self, other, argc, args, 1);
}

void Create(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // A missing first argument counts as undefined and is refused: only null or an object is taken.
  const uint32_t kind = argc >= 1 ? RValue_Kind(&args[0]) : KIND_UNDEFINED;
  if (kind != KIND_NULL && !(kind == KIND_OBJECT && args[0].obj != nullptr)) {
    JS_ThrowTypeError("NoMessage");
    return;
  }
  JS_NewPlainObject(&result);
  KKObjectBase* object = result.obj;
  // A null argument makes an object with no prototype.
  object->prototype = kind == KIND_OBJECT ? args[0].obj : nullptr;
  if (object->prototype != nullptr) GC_WriteBarrier(object, object->prototype);
  // A missing second argument and an undefined one (calls pad their
  // arguments with undefined) define nothing.
  if (argc >= 2 && RValue_Kind(&args[1]) != KIND_UNDEFINED) DefineProperties(object, &args[1]);
}

void DefineProperty(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  KKObjectBase* object = RequireObject(argc, args);
  if (object == nullptr) return;
  std::string name;
  if (!NameText(ArgumentAt(argc, args, 1), &name, "NoMessage")) return;
  ValueHolder descriptor;
  // A missing third argument is undefined, which JS_ToPropertyDescriptor refuses.
  if (JS_ToPropertyDescriptor(&descriptor.value, ArgumentAt(argc, args, 2)) != JS_STATUS_OK) {
    JS_ThrowTypeError("NoMessage");
    return;
  }
  // The throw flag makes a refusal come back as JS_PUT_THROW, raised here.
  if (JS_DefineOwnProperty(object, name.c_str(), &descriptor.value, true) == JS_PUT_THROW) {
    JS_ThrowTypeError("NoMessage");
    return;
  }
  SetObject(result, object);
}

void DefinePropertiesFunction(RValue& result, CInstance*, CInstance*, int32_t argc,
                              RValue* args) {
  KKObjectBase* object = RequireObject(argc, args);
  if (object == nullptr) return;
  if (DefineProperties(object, ArgumentAt(argc, args, 1))) SetObject(result, object);
}

void Seal(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Restrict(result, argc, args, JS_PROPERTY_CONFIGURABLE);
}

void Freeze(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Restrict(result, argc, args, JS_PROPERTY_CONFIGURABLE | JS_PROPERTY_WRITABLE);
}

void PreventExtensions(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  KKObjectBase* object = RequireObject(argc, args);
  if (object == nullptr) return;
  // Only the object flag changes; members keep their attributes.
  object->flags &= ~OBJECT_FLAG_EXTENSIBLE;
  SetObject(result, object);
}

void IsSealed(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  TestRestricted(result, argc, args, false);
}

void IsFrozen(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  TestRestricted(result, argc, args, true);
}

void IsExtensible(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  KKObjectBase* object = RequireObject(argc, args);
  if (object != nullptr) RValue_SetBool(&result, object->IsExtensible());
}

// The prototype's methods work on self; a call without one raises the
// TypeError.
KKObjectBase* RequireSelf(CInstance* self) {
  KKObjectBase* object = JS_SelfObject(self);
  if (object == nullptr) JS_ThrowTypeError("NoMessage");
  return object;
}

void ToStringMethod(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
  KKObjectBase* object = RequireSelf(self);
  if (object == nullptr) return;
  // A plain object gives "[object Object]"; a null class name gives "[object ]".
  const char* class_name = object->class_name != nullptr ? object->class_name : "";
  const std::string text = std::string("[object ") + class_name + "]";
  RValue_SetString(&result, text.c_str());
}

void ToLocaleStringMethod(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
  KKObjectBase* object = RequireSelf(self);
  if (object == nullptr) return;
  RValue method;
  // toString is looked up own first, then along the prototype chain, without calling accessors.
  JS_GetOwnProperty(object, &method, "toString");
  if (RValue_Kind(&method) == KIND_UNSET && object->prototype != nullptr) {
    JS_GetProperty(object->prototype, &method, "toString");
  }
  // A missing or non-callable toString raises.
  if (!JS_IsCallable(&method)) {
    JS_ThrowTypeError("NoMessage");
    return;
  }
  // The view is the member's: the object keeps the function alive.
  JS_CallFunction(self, self, &result, method.obj, 0, nullptr);
}

void ValueOfMethod(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
  KKObjectBase* object = RequireSelf(self);
  if (object != nullptr) SetObject(result, object);
}

void HasOwnPropertyMethod(RValue& result, CInstance* self, CInstance*, int32_t argc,
                          RValue* args) {
  KKObjectBase* object = RequireSelf(self);
  if (object == nullptr) return;
  std::string name;
  if (!NameText(ArgumentAt(argc, args, 0), &name, "NoMessage")) return;
  RValue own;
  JS_GetOwnProperty(object, &own, name.c_str());
  RValue_SetBool(&result, RValue_Kind(&own) != KIND_UNSET);
}

void IsPrototypeOfMethod(RValue& result, CInstance* self, CInstance*, int32_t argc,
                         RValue* args) {
  KKObjectBase* object = RequireSelf(self);
  if (object == nullptr) return;
  // A non-object argument answers the number 0, not false.
  if (argc < 1 || args[0].kind != KIND_OBJECT) {
    RValue_SetReal(&result, 0);
    return;
  }
  bool found = false;
  // The walk starts at the argument's prototype, so an object is never a prototype of itself.
  KKObjectBase* start = args[0].obj != nullptr ? args[0].obj->prototype : nullptr;
  for (KKObjectBase* p = start; p != nullptr && !found; p = p->prototype) {
    found = p == object;
  }
  RValue_SetBool(&result, found);
}

void PropertyIsEnumerableMethod(RValue& result, CInstance* self, CInstance*, int32_t argc,
                                RValue* args) {
  KKObjectBase* object = RequireSelf(self);
  if (object == nullptr) return;
  std::string name;
  if (!NameText(ArgumentAt(argc, args, 0), &name, "NoMessage")) return;
  RValue own;
  JS_GetOwnProperty(object, &own, name.c_str());
  const uint32_t kind = RValue_Kind(&own);
  // Undefined members count as not enumerable; the answer is the number 1 or 0.
  const bool enumerable = kind != KIND_UNSET && kind != KIND_UNDEFINED &&
                          (own.flags & JS_PROPERTY_ENUMERABLE) != 0;
  RValue_SetReal(&result, enumerable ? 1 : 0);
}

struct NamedFunction {
  const char* name;
  BuiltinRoutine function;
  int32_t length;
};

}  // namespace

void JS_Object_Call(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  const uint32_t kind = argc >= 1 ? RValue_Kind(&args[0]) : KIND_UNDEFINED;
  // Undefined and null give a fresh plain object; anything else goes through the call conversion.
  if (kind == KIND_UNDEFINED || kind == KIND_NULL) {
    JS_NewPlainObject(&result);
    return;
  }
  if (JS_ToObjectForCall(&result, &args[0]) == JS_STATUS_TYPE_ERROR) {
    JS_ThrowTypeError("NoMessage");
  }
}

void JS_Object_Construct(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  const uint32_t kind = argc >= 1 ? RValue_Kind(&args[0]) : KIND_UNDEFINED;
  // Primitives are wrapped, a non-null object is returned as a counted copy of itself, and
  // anything else, null included, makes a plain object.
  switch (kind) {
    case KIND_NUMBER:
    case KIND_STRING:
    case KIND_INT32:
    case KIND_INT64:
    case KIND_BOOL:
      if (F_JS_ToObject(&result, &args[0]) == JS_STATUS_TYPE_ERROR) {
        JS_ThrowTypeError("Could not convert argument to new Object");
      }
      return;
    case KIND_OBJECT:
      if (args[0].obj != nullptr) {
        RValue_Free(&result);
        RValue_CopyConstruct(&result, &args[0]);
        return;
      }
      break;
    default: break;
  }
  JS_NewPlainObject(&result);
}

void JS_InitObjectPrototype() {
  RValue value;
  RValue_SetUndefined(&value);
  RValue_SetNewObject(&value);
  KKObjectBase* prototype = value.obj;
  // This prototype ends the chains: it has no prototype of its own.
  prototype->prototype = nullptr;
  prototype->flags |= OBJECT_FLAG_EXTENSIBLE;
  // Its class name is not the "Object" of plain objects, so JS_HasClass(object, "Object") is false
  // for it.
  prototype->class_name = "[[Object]]";

  CScriptRef* constructor = JS_NewNativeFunction(JS_Object_Call, 0, false);
  g_JSObjectConstructor = constructor;

  static const NamedFunction kMethods[] = {
      {"toString", ToStringMethod, 0},
      {"toLocaleString", ToLocaleStringMethod, 0},
      {"valueOf", ValueOfMethod, 0},
      {"hasOwnProperty", HasOwnPropertyMethod, 0},
      {"isPrototypeOf", IsPrototypeOfMethod, 0},
      {"propertyIsEnumerable", PropertyIsEnumerableMethod, 0},
  };
  // constructor and the methods are hidden: writable and configurable but not enumerable.
  prototype->AddObjectMember("constructor", constructor, JS_PROPERTY_HIDDEN);
  for (const NamedFunction& method : kMethods) {
    prototype->AddObjectMember(
        method.name, JS_NewNativeFunction(method.function, method.length, false),
        JS_PROPERTY_HIDDEN);
  }
  // These callbacks serve this prototype and, through ServingGet and ServingPut, any descendant
  // without its own.
  prototype->get_callback = JS_Object_Get;
  prototype->put_callback = JS_Object_Put;
  prototype->delete_callback = JS_Object_Delete;
  g_JSObjectPrototype = prototype;

  // A Function prototype made earlier is linked under this one now, with the barrier for the
  // direct store.
  if (g_JSFunctionPrototype != nullptr) {
    g_JSFunctionPrototype->prototype = prototype;
    GC_WriteBarrier(g_JSFunctionPrototype, prototype);
  }

  // length 1 with flags 0: not enumerable, configurable or writable.
  constructor->AddRealMember("length", 1, 0);
  static const NamedFunction kFunctions[] = {
      {"getPrototypeOf", GetPrototypeOf, 1},
      {"getOwnPropertyDescriptor", GetOwnPropertyDescriptor, 2},
      {"getOwnPropertyNames", GetOwnPropertyNames, 1},
      {"create", Create, 2},
      {"defineProperty", DefineProperty, 3},
      {"defineProperties", DefinePropertiesFunction, 2},
      {"seal", Seal, 1},
      {"freeze", Freeze, 1},
      {"preventExtensions", PreventExtensions, 1},
      {"isSealed", IsSealed, 1},
      {"isFrozen", IsFrozen, 1},
      {"isExtensible", IsExtensible, 1},
      {"keys", Keys, 1},
  };
  for (const NamedFunction& function : kFunctions) {
    constructor->AddObjectMember(
        function.name, JS_NewNativeFunction(function.function, function.length, false),
        JS_PROPERTY_HIDDEN);
  }
  // new Object(...) runs JS_Object_Construct; a plain call runs JS_Object_Call.
  ScriptRef_SetConstruct(constructor, JS_Object_Construct);
  RValue slot;
  slot.obj = prototype;
  slot.flags = 0;
  slot.kind = KIND_OBJECT;
  // The constructor keeps the prototype in internal slot 0.
  JS_SetInternalSlot(constructor, JS_INTERNAL_SLOT_0, &slot, JS_PROPERTY_HIDDEN);

  // Without a global object the constructor is still built and kept in g_JSObjectConstructor.
  if (g_JSGlobalObject != nullptr) g_JSGlobalObject->AddObjectMember("Object", constructor, 0);
}
