// jsons_clone: a deep copy of structs, JsonStruct values and arrays that
// shares none of them with its source; every other value is passed
// through. The nesting is bounded, so a value that contains itself ends in
// a runtime error rather than a native stack overflow.
#include "game/jsons/jsons_constructor.h"
#include "game/jsons/jsons_functions.h"
#include "game/jsons/jsons_ids.h"
#include "game/jsons/jsons_kit.h"
#include "game/jsons/jsons_nesting.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/value_ops.h"
#include "runner/core/script/code_function.h"

namespace {

const char kName[] = "vsl_Script_jsons_clone";
// Counts the nested Jsons_Clone calls in progress. Every level reaches Jsons_Clone through
// CloneOne, so all levels share this counter and JsonsNesting checks it.
int32_t g_depth = 0;

// The owner stamps of the copy's arrays.
void* const kCreateOwner = reinterpret_cast<void*>(0x10000);
void* const kWriteOwner = reinterpret_cast<void*>(0x28742);

// The recursion step: each nested value is cloned through Jsons_Clone itself, so it passes the
// depth check and the type dispatch again.
void CloneOne(CInstance* self, CInstance* other, const RValue* value, RValue* out) {
  RValue_Free(out);
  RValue* pointer = const_cast<RValue*>(value);
  Jsons_Clone(self, other, *out, 1, &pointer);
}

// Fetches the member method `id` of `object` into a local copy, then calls it with the object as
// self and the caller's self as other; `out` receives its return.
void CallMember(const RValue* object, int32_t id, CInstance* self, int32_t argc, RValue** args,
                RValue* out) {
  Local method;
  RValue_Copy(&method.value, Jsons_Read(object, id));
  RValue_Free(out);
  VM_CallMethodValue(JS_AsSelf(object->obj), self, *out, argc, method.value, args);
}

// Leaves `out` untouched when there is no element at i.
void CopyElement(RValue* list, int32_t i, RValue* out) {
  const RValue* element = RValue_ArrayElement(list, i);
  if (element != nullptr) RValue_Copy(out, element);
}

// Makes an empty JsonStruct, then for each entry of the source's keys() gets the value, clones it
// and sets it on the copy. Keys are set in the order keys() returns them.
void CloneJsonStruct(CInstance* self, CInstance* other, CompiledCallScope& scope,
                     const RValue* value, RValue* made) {
  scope.SetLine(7);
  Local constructor;
  RValue_SetReal(&constructor.value, jsons_fn::json_struct.index);
  Jsons_Call(jsons_fn::new_object, self, *made, {&constructor.value});
  scope.SetLine(8);
  Local keys, length;
  CallMember(value, jsons_id::kKeys, self, 0, nullptr, &keys.value);
  scope.SetLine(9);
  Jsons_Call(jsons_fn::array_length, self, length.value, {&keys.value});
  const double count = RValue_ToReal(&length.value);
  // The count is read as a real, and the int index is compared against it.
  for (int32_t i = 0; i < count; ++i) {
    scope.SetLine(11);
    Local key, item, copy, ignored;
    CopyElement(&keys.value, i, &key.value);
    scope.SetLine(12);
    RValue* one[1] = {&key.value};
    CallMember(value, jsons_id::kGet, self, 1, one, &item.value);
    CloneOne(self, other, &item.value, &copy.value);
    RValue* pair[2] = {&key.value, &copy.value};
    CallMember(made, jsons_id::kSet, self, 2, pair, &ignored.value);
  }
}

void ClonePlainStruct(CInstance* self, CInstance* other, CompiledCallScope& scope,
                      const RValue* value, RValue* made) {
  scope.SetLine(15);
  // Stores Jsons_CloneStructLiteral as a static member and returns the static struct. When it
  // returns null, `literal` stays undefined and new_object receives that.
  KKObjectBase* statics =
      Jsons_StoreStaticMethod(jsons_self::clone, jsons_id::kStruct5, Jsons_CloneStructLiteral);
  Local literal;
  if (statics != nullptr) RValue_Copy(&literal.value, statics->GetMemberSlot(jsons_id::kStruct5));
  Jsons_Call(jsons_fn::new_object, self, *made, {&literal.value});
  scope.SetLine(16);
  Local names, length;
  // Names come from variable_struct_get_names, and each field is cloned through
  // variable_struct_get and variable_struct_set.
  Jsons_Call(jsons_fn::variable_struct_get_names, self, names.value, {value});
  scope.SetLine(17);
  Jsons_Call(jsons_fn::array_length, self, length.value, {&names.value});
  const double count = RValue_ToReal(&length.value);
  for (int32_t i = 0; i < count; ++i) {
    scope.SetLine(19);
    Local name, item, copy, ignored;
    CopyElement(&names.value, i, &name.value);
    scope.SetLine(20);
    Jsons_Call(jsons_fn::variable_struct_get, self, item.value, {value, &name.value});
    CloneOne(self, other, &item.value, &copy.value);
    Jsons_Call(jsons_fn::variable_struct_set, self, ignored.value,
               {made, &name.value, &copy.value});
  }
}

// Creates an array of the source's length, then fills it with clones of the elements.
void CloneArray(CInstance* self, CInstance* other, CompiledCallScope& scope, const RValue* value,
                RValue* made) {
  scope.SetLine(26);
  Local length, source;
  Jsons_Call(jsons_fn::array_length, self, length.value, {value});
  scope.SetLine(27);
  // The owner stamp is set just before the array is created. It is set again before each write,
  // because the recursive CloneOne may create arrays of its own and change the current owner.
  Array_SetCurrentOwner(kCreateOwner);
  Jsons_Call(jsons_fn::array_create, self, *made, {&length.value});
  // The loop reads from this local copy of the source.
  RValue_Copy(&source.value, value);
  // From the last element to the first.
  for (int32_t i = RValue_ToInt32(&length.value) - 1; i >= 0; --i) {
    scope.SetLine(29);
    Local item, copy;
    CopyElement(&source.value, i, &item.value);
    CloneOne(self, other, &item.value, &copy.value);
    Array_SetCurrentOwner(kWriteOwner);
    Jsons_SetElement(made, i, &copy.value);
  }
}

}  // namespace

// Constructor body of the empty struct literal used by ClonePlainStruct. ConstructorScope names
// the new struct and gives it the literal's static struct as prototype; the return value stays
// empty.
RValue& Jsons_CloneStructLiteral(CInstance* self, CInstance*, RValue& result, int32_t,
                                 RValue**) {
  CompiledCallScope scope("vsl_Script____struct___5", self);
  RValue_Free(&result);
  ConstructorScope literal(self, jsons_self::struct5);
  return result;
}

RValue& Jsons_Clone(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                    RValue** args) {
  CompiledCallScope scope(kName, self, 4);
  RValue_Free(&result);
  // Undefined is the result when the depth check below stops the clone.
  RValue_SetUndefined(&result);
  JsonsNesting depth(g_depth);
  if (depth.TooDeep("jsons_clone")) return result;
  const RValue* value = Jsons_Arg(argc, args, 0);
  Local kind, made;
  // Dispatch by typeof: a struct is split by instanceof into a JsonStruct or a plain struct, and
  // an array is cloned element by element.
  Jsons_Call(jsons_fn::typeof_, self, kind.value, {value});
  if (Jsons_IsText(&kind.value, "struct")) {
    scope.SetLine(6);
    Local type;
    Jsons_Call(jsons_fn::instanceof, self, type.value, {value});
    if (Jsons_IsText(&type.value, "JsonStruct")) {
      CloneJsonStruct(self, other, scope, value, &made.value);
    } else {
      ClonePlainStruct(self, other, scope, value, &made.value);
    }
    scope.SetLine(23);
  } else if (Jsons_IsText(&kind.value, "array")) {
    CloneArray(self, other, scope, value, &made.value);
    scope.SetLine(31);
  } else {
    scope.SetLine(33);
    // Every other kind of value is copied as is, so the result shares anything that value refers
    // to.
    RValue_Copy(&made.value, value);
  }
  RValue_Copy(&result, &made.value);
  return result;
}
