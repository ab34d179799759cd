// The property model of the struct runtime's objects: attributes in the
// member's flag word, the get, put and delete callbacks with their defaults,
// [[GetProperty]], [[Get]], [[HasProperty]], [[CanPut]], [[Put]], accessor
// properties with their getter and setter calls, and property descriptors.
#pragma once

#include <cstdint>

#include "runner/core/foundation/function_types.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/variable_builtin.h"

class KKObjectBase;

// Property attributes in the flag word of a member's value.
enum JSPropertyFlags : uint32_t {
  JS_PROPERTY_ENUMERABLE = 0x1,
  JS_PROPERTY_CONFIGURABLE = 0x2,
  JS_PROPERTY_WRITABLE = 0x4,
  // An ordinary assignable, enumerable, deletable property.
  JS_PROPERTY_DEFAULT = 0x7,
  // Built-in methods: changeable but not enumerable.
  JS_PROPERTY_HIDDEN = 0x6,
};

// Results of a put callback.
constexpr int JS_PUT_REFUSED = 0;
constexpr int JS_PUT_DONE = 1;
// Refused while the throw flag was set: the caller raises a TypeError.
constexpr int JS_PUT_THROW = 2;

// Internal slots: member keys below every variable id.
constexpr int32_t JS_INTERNAL_SLOT_0 = 0;
constexpr int32_t JS_INTERNAL_SLOT_1 = 1;

// The value (its old content released) becomes a new plain object: Object
// prototype, extensible, class "Object", the default callbacks.
void JS_NewPlainObject(RValue* value);

// Default get callback ([[GetOwnProperty]]): out becomes the 16 bytes of the
// own member (a borrowed view, not to be released), or unset.
void JS_Object_Get(KKObjectBase* object, RValue* out, const char* name);
// Default put callback ([[DefineOwnProperty]]): the descriptor's value and
// flag word are copied, the descriptor stays the caller's. 0, 1 or 2.
int JS_Object_Put(KKObjectBase* object, const char* name, RValue* descriptor, bool throw_flag);
// Default delete callback: out becomes a bool.
void JS_Object_Delete(KKObjectBase* object, RValue* out, const char* name, bool strict);

// Own property, then the prototype chain; accessors are not called. out is a
// borrowed view (unset when absent); the result is its kind.
uint32_t JS_GetProperty(KKObjectBase* object, RValue* out, const char* name);
// As JS_GetProperty, calling a getter. An absent property reads as unset.
// out is the caller's to release.
void JS_Get(KKObjectBase* object, RValue* out, const char* name);
bool JS_HasProperty(KKObjectBase* object, const char* name);
// The own property through the serving get callback (the object's, else its
// nearest ancestor's, applied to the object): a borrowed view, unset when
// absent or when no callback serves the object.
void JS_GetOwnProperty(KKObjectBase* object, RValue* out, const char* name);
// [[DefineOwnProperty]] through the serving put callback (JS_Object_Put when
// none serves): 0, 1 or 2.
int JS_DefineOwnProperty(KKObjectBase* object, const char* name, RValue* descriptor,
                         bool throw_flag);
bool JS_CanPut(KKObjectBase* object, const char* name);
// [[Put]]: the result of the writer (a put callback's 0, 1 or 2, or the
// setter call's).
int JS_PutProperty(KKObjectBase* object, const RValue* value, const char* name, bool throw_flag);

bool JS_ValuesIdentical(const RValue* a, const RValue* b);
// Not unset and not an accessor.
bool JS_IsDataDescriptor(const RValue* descriptor);
// Unset: the empty descriptor.
bool JS_IsGenericDescriptor(const RValue* descriptor);
// A value of kind object whose object is an accessor pair.
bool JS_IsAccessor(const RValue* value);

// Runs the getter of an accessor value with the object as this; out's old
// content is released. An unset getter gives undefined.
void JS_CallGetter(KKObjectBase* self, RValue* out, const RValue* accessor);
// Runs the setter with the new value; 1 when a setter ran, else 0.
int JS_CallSetter(KKObjectBase* self, const RValue* value, const RValue* accessor);

// Descriptor value -> new descriptor object (undefined for no descriptor);
// out's old content is released.
void JS_FromPropertyDescriptor(RValue* out, const RValue* descriptor);
// Descriptor object -> descriptor value (overwritten, then the caller's to
// release); 1 means the caller raises a TypeError (the descriptor is then
// undefined). An undefined "get" or "set" leaves that half missing.
int JS_ToPropertyDescriptor(RValue* descriptor, const RValue* object);

// Accessor pairs over builtin-variable accessors (either may be null) and
// over two native functions.
KKObjectBase* JS_NewNativeAccessor(BuiltinVariableGetter getter, BuiltinVariableSetter setter);
KKObjectBase* JS_NewFunctionAccessor(BuiltinRoutine getter, BuiltinRoutine setter);

// Makes a struct a plain struct (extensible, class "Object", the default
// callbacks) of the shared plain-struct prototype, made on first use.
void Struct_InitObjectPrototype(KKObjectBase* object);
// "{ name : value, ... }" of the struct's own members into result (its old
// content released).
void Struct_ToString(RValue* result, KKObjectBase* self);
// Struct_ToString as a native function (the "toString" of the plain-struct
// prototype, of static structs and of exception structs).
void Struct_ToStringBuiltin(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                            RValue* args);

// Internal slot `key` (0 or 1): the object's slot array when it has one that
// long, else its member map. Null when absent.
RValue* JS_GetInternalSlot(KKObjectBase* object, int32_t key);
// Stores a copy of the value (with the write barrier) and the flag word.
void JS_SetInternalSlot(KKObjectBase* object, int32_t key, const RValue* value, uint32_t flags);
// Exact class-name test; a null class name matches nothing.
bool JS_HasClass(const KKObjectBase* object, const char* class_name);
