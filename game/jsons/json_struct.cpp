// JsonStruct: the library's ordered key/value struct. Its pairs live in one
// array, key then value, in the order they were added.
#include "game/jsons/jsons_constructor.h"
#include "game/jsons/jsons_functions.h"
#include "game/jsons/jsons_ids.h"
#include "game/jsons/jsons_kit.h"
#include "game/jsons/jsons_reset.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/value_compare.h"
#include "runner/core/foundation/value_ops.h"
#include "runner/core/script/builtins_array.h"

namespace {

// Records whether the static methods are installed. JsonStruct_Reset clears it so that the next
// construction installs them again.
bool g_statics = false;

// The owner stamps the compiled functions give the arrays they make.
void* const kConstructOwner = reinterpret_cast<void*>(0x130000);
void* const kConstructWriteOwner = reinterpret_cast<void*>(0x1486EC);
void* const kSetOwner = reinterpret_cast<void*>(0x150000);
void* const kKeysOwner = reinterpret_cast<void*>(0x160000);
void* const kKeysWriteOwner = reinterpret_cast<void*>(0x1786F3);

const char kConstructorName[] = "vsl_Script_JsonStruct";

RValue Number(double x) {
  RValue value;
  RValue_SetReal(&value, x);
  return value;
}

// The length of a value as array_length gives it (undefined for a value
// that is no array, which every loop test then fails).
void LengthOf(CInstance* self, const RValue* array, RValue* out) {
  // array_length on a value that is no array gives undefined. The loops below check for this.
  Jsons_Call(jsons_fn::array_length, self, *out, {array});
}

// The script `<` of compiled code over two numbers.
bool Less(const RValue* a, const RValue* b) {
  // True only when RValue_Compare puts a below b within the math epsilon.
  return RValue_Compare(a, b, Math_GetEpsilon(), false) == -1;
}

// The own _data slot of self.
RValue* DataSlot(CInstance* self) {
  // Returns self's _data member slot so that elements can be written in place.
  return JS_SelfObject(self)->GetMemberSlotForWrite(jsons_id::kData);
}

}  // namespace

void JsonStruct_Reset() { g_statics = false; }

// With one argument, the source struct's names and values are copied as pairs, so {a:1,b:2} gives
// [a,1,b,2] in the order of its names. Otherwise the arguments are taken as alternating key and
// value, so ("x",5,"y",6) gives a four-element array.
RValue& JsonStruct_Construct(CInstance* self, CInstance*, RValue& result, int32_t argc,
                             RValue** args) {
  CompiledCallScope scope(kConstructorName, self);
  RValue_Free(&result);
  ConstructorScope constructor(self, jsons_self::json_struct);
  scope.SetLine(21);
  const StaticMethod methods[] = {{jsons_id::kGet, JsonStruct_Get},
                                  {jsons_id::kSet, JsonStruct_Set},
                                  {jsons_id::kKeys, JsonStruct_Keys},
                                  {jsons_id::kSize, JsonStruct_Size}};
  // The four methods are installed into the static struct only while g_statics is false.
  constructor.InstallOnce(g_statics, methods, 4);
  scope.SetLine(2);
  const RValue count = Number(argc);
  const RValue one = Number(1);
  const RValue* source = Jsons_Arg(argc, args, 0);
  if (Jsons_Equal(&count, &one)) {
    Local names, n, size, data;
    scope.SetLine(3);
    Jsons_Call(jsons_fn::variable_struct_get_names, self, names.value, {source});
    scope.SetLine(4);
    LengthOf(self, &names.value, &n.value);
    scope.SetLine(5);
    Array_SetCurrentOwner(kConstructOwner);
    RValue_Mul_VI(&size.value, &n.value, 2);
    Jsons_Call(jsons_fn::array_create, self, data.value, {&size.value});
    Jsons_Write(constructor.self(), jsons_id::kData, &data.value);
    RValue i = Number(0);
    // j steps through the names one at a time, while i steps through the pairs two at a time, so
    // name j lands at index 2j and its value at 2j+1.
    for (RValue j = Number(0); (scope.SetLine(7), Less(&j, &n.value)); j.real += 1) {
      Local name, member;
      scope.SetLine(8);
      RValue_Copy(&name.value, RValue_ArrayElement(&names.value, int32_t(j.real)));
      scope.SetLine(9);
      Array_SetCurrentOwner(kConstructWriteOwner);
      Jsons_SetElement(DataSlot(self), int32_t(i.real), &name.value);
      scope.SetLine(10);
      Jsons_Call(jsons_fn::variable_struct_get, self, member.value, {source, &name.value});
      Array_SetCurrentOwner(kConstructWriteOwner);
      Jsons_SetElement(DataSlot(self), int32_t(i.real) + 1, &member.value);
      scope.SetLine(11);
      i.real += 2;
    }
  } else {
    scope.SetLine(14);
    Local odd, text, message, joined, finished, flag, data;
    RValue_Mod_VI(&odd.value, &count, 2);
    // An odd count, such as 3, passes "Expected an even number of arguments, got 3." to show_error
    // with the flag true.
    if (Jsons_Equal(&odd.value, &one)) {
      Jsons_Call(jsons_fn::string, self, text.value, {&count});
      RValue_SetString(&message.value, "Expected an even number of arguments, got ");
      RValue_Add_VV(&joined.value, &message.value, &text.value);
      RValue_SetString(&message.value, ".");
      RValue_Add_VV(&finished.value, &joined.value, &message.value);
      RValue_SetBool(&flag.value, true);
      Local ignored;
      Jsons_Call(jsons_fn::show_error, self, ignored.value, {&finished.value, &flag.value});
    }
    scope.SetLine(15);
    Array_SetCurrentOwner(kConstructOwner);
    Jsons_Call(jsons_fn::array_create, self, data.value, {&count});
    Jsons_Write(constructor.self(), jsons_id::kData, &data.value);
    // Each argument is copied to the same index, so the keys sit at even indices and the values at
    // odd ones.
    for (int32_t i = 0; i < argc; ++i) {
      scope.SetLine(17);
      Array_SetCurrentOwner(kConstructWriteOwner);
      Jsons_SetElement(DataSlot(self), i, Jsons_Arg(argc, args, i));
    }
  }
  constructor.Finish();
  return result;
}

// Scans backward from the last pair two at a time, so a length of 6 checks indices 4, 2 and 0. The
// value after the first equal key is returned. With no match, the result stays freed.
RValue& JsonStruct_Get(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  CompiledCallScope scope(
      "vsl_Script_anon_JsonStruct_vsl_GlobalScript_JsonStructDataType_6332_JsonStruct_"
      "vsl_GlobalScript_JsonStructDataType",
      self, 22);
  RValue_Free(&result);
  const RValue me = Jsons_SelfValue(self);
  const RValue* key = Jsons_Arg(argc, args, 0);
  Local data, length, i;
  RValue_Copy(&data.value, Jsons_Read(&me, jsons_id::kData));
  LengthOf(self, &data.value, &length.value);
  RValue_Sub_VI(&i.value, &length.value, 2);
  const RValue zero = Number(0);
  while (!Less(&i.value, &zero) && RValue_Kind(&i.value) != KIND_UNDEFINED) {
    scope.SetLine(23);
    const int32_t at = RValue_ToInt32(&i.value);
    if (Jsons_Equal(RValue_ArrayElement(&data.value, at), key)) {
      RValue_Copy(&result, RValue_ArrayElement(&data.value, at + 1));
      return result;
    }
    scope.SetLine(22);
    i.value.real -= 2;
  }
  scope.SetLine(25);
  return result;
}

RValue& JsonStruct_Set(CInstance* self, CInstance*, RValue& result, int32_t argc, RValue** args) {
  CompiledCallScope scope(
      "vsl_Script_anon_JsonStruct_vsl_GlobalScript_JsonStructDataType_7993_JsonStruct_"
      "vsl_GlobalScript_JsonStructDataType",
      self, 29);
  RValue_Free(&result);
  const RValue me = Jsons_SelfValue(self);
  const RValue* key = Jsons_Arg(argc, args, 0);
  const RValue* value = Jsons_Arg(argc, args, 1);
  Local length;
  {
    Local data;
    RValue_Copy(&data.value, Jsons_Read(&me, jsons_id::kData));
    LengthOf(self, &data.value, &length.value);
  }
  RValue i = Number(0);
  // Scans the keys forward. An equal key has its value at i+1 overwritten, and the call returns
  // this_.
  for (; (scope.SetLine(30), Less(&i, &length.value)); i.real += 2) {
    scope.SetLine(31);
    Local item;
    Array_GetChecked(item.value, DataSlot(self), int32_t(i.real), false);
    if (Jsons_Equal(&item.value, key)) {
      scope.SetLine(32);
      Array_SetCurrentOwner(kSetOwner);
      Array_SetChecked(DataSlot(self), int32_t(i.real) + 1, value);
      scope.SetLine(33);
      return Jsons_Call(jsons_fn::this_, self, result, {});
    }
  }
  const int32_t end = RValue_ToInt32(&length.value);
  scope.SetLine(36);
  Array_SetCurrentOwner(kSetOwner);
  // A new key is appended at the end: for a length of 4, the value goes to index 5 and then the
  // key to index 4.
  Array_SetChecked(DataSlot(self), end + 1, value);
  scope.SetLine(37);
  Array_SetChecked(DataSlot(self), end, key);
  scope.SetLine(38);
  return Jsons_Call(jsons_fn::this_, self, result, {});
}

RValue& JsonStruct_Keys(CInstance* self, CInstance*, RValue& result, int32_t, RValue**) {
  CompiledCallScope scope(
      "vsl_Script_anon_JsonStruct_vsl_GlobalScript_JsonStructDataType_10624_JsonStruct_"
      "vsl_GlobalScript_JsonStructDataType",
      self, 42);
  RValue_Free(&result);
  const RValue me = Jsons_SelfValue(self);
  Local data, length, half, keys;
  RValue_Copy(&data.value, Jsons_Read(&me, jsons_id::kData));
  LengthOf(self, &data.value, &length.value);
  // The length is divided as a 64-bit integer, so a length of 5 gives 2 slots.
  RValue_SetReal(&half.value, double(RValue_ToInt64(&length.value) / 2));
  Array_SetCurrentOwner(kKeysOwner);
  Jsons_Call(jsons_fn::array_create, self, keys.value, {&half.value});
  scope.SetLine(44);
  int32_t j = 0;
  RValue i = Number(0);
  // The keys are copied from the even indices: a length of 6 copies indices 0, 2 and 4 into keys
  // 0, 1 and 2.
  for (; (scope.SetLine(45), Less(&i, &length.value)); i.real += 2) {
    scope.SetLine(46);
    Array_SetCurrentOwner(kKeysWriteOwner);
    Jsons_SetElement(&keys.value, j, RValue_ArrayElement(&data.value, int32_t(i.real)));
    scope.SetLine(47);
    ++j;
  }
  scope.SetLine(49);
  RValue_Copy(&result, &keys.value);
  return result;
}

RValue& JsonStruct_Size(CInstance* self, CInstance*, RValue& result, int32_t, RValue**) {
  CompiledCallScope scope(
      "vsl_Script_anon_JsonStruct_vsl_GlobalScript_JsonStructDataType_13045_JsonStruct_"
      "vsl_GlobalScript_JsonStructDataType",
      self, 53);
  RValue_Free(&result);
  const RValue me = Jsons_SelfValue(self);
  Local data, length;
  RValue_Copy(&data.value, Jsons_Read(&me, jsons_id::kData));
  LengthOf(self, &data.value, &length.value);
  // The pair count is half the array length, so a length of 4 gives 2.
  RValue_SetReal(&result, double(RValue_ToInt64(&length.value) / 2));
  return result;
}
