// The decoder's objects and arrays. Objects become plain structs, or
// JsonStruct values that keep the text's key order when `ordered` is true;
// a trailing comma before the closing bracket is accepted.
#include <cstring>

#include "game/jsons/jsons_constructor.h"
#include "game/jsons/jsons_decoder.h"
#include "game/jsons/jsons_functions.h"
#include "game/jsons/jsons_ids.h"
#include "game/jsons/jsons_kit.h"
#include "runner/core/foundation/array.h"
#include "runner/core/script/code_function.h"

namespace {

// The owner stamp the array decoder gives its arrays.
void* const kArrayOwner = reinterpret_cast<void*>(0x286F3);


// Reports a parse error at a copy of the state's current position; it does not return.
[[noreturn]] void ThrowAtPos(CInstance* self, const RValue* state, const char* description) {
  Local position;
  RValue_Copy(&position.value, JsonsState_Pos(state));
  Jsons_ThrowParse(self, &position.value, description);
}

}  // namespace

// Constructor body of the empty struct literal that plain objects are made from; it leaves
// `result` empty and only sets up self through ConstructorScope.
RValue& Jsons_EmptyStructLiteral(CInstance* self, CInstance*, RValue& result, int32_t,
                                 RValue**) {
  CompiledCallScope scope("vsl_Script____struct___4", self);
  RValue_Free(&result);
  ConstructorScope literal(self, jsons_self::struct4);
  return result;
}

// Called with the state's pos on the opening brace; on return pos is on the closing brace. The
// loop alternates between a key (string then colon) and a value (value then comma or brace). Trace
// of {"a":1,}: key "a", colon, value 1, comma, then a brace where a key is expected ends the loop,
// which is how the trailing comma passes.
RValue& Jsons_DecodeStruct(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                           RValue** args) {
  CompiledCallScope scope("vsl_Script___jsons_decode_struct__", self, 6);
  RValue_Free(&result);
  RValue* state = const_cast<RValue*>(Jsons_Arg(argc, args, 0));
  RValue* ordered = const_cast<RValue*>(Jsons_Arg(argc, args, 1));
  const bool as_json_struct = RValue_ToBool(ordered);
  Local made;
  // An ordered decode builds a JsonStruct through its constructor; otherwise a plain struct comes
  // from the stored empty literal.
  if (as_json_struct) {
    Local constructor;
    RValue_SetReal(&constructor.value, jsons_fn::json_struct.index);
    Jsons_Call(jsons_fn::new_object, self, made.value, {&constructor.value});
  } else {
    KKObjectBase* statics =
        Jsons_StoreStaticMethod(jsons_self::decode_struct, jsons_id::kStruct4,
                                Jsons_EmptyStructLiteral);
    Local literal;
    if (statics != nullptr) RValue_Copy(&literal.value, statics->GetMemberSlot(jsons_id::kStruct4));
    Jsons_Call(jsons_fn::new_object, self, made.value, {&literal.value});
  }
  scope.SetLine(7);
  bool expecting_key = true;
  Local key;
  for (;;) {
    JsonsSeekChar c;
    scope.SetLine(11);
    // Seek starts one past pos, so the first pass steps over the brace and later passes step over
    // the token just consumed.
    c.Seek(self, other, state);
    if (expecting_key) {
      scope.SetLine(14);
      if (c.Is("\"")) {
        scope.SetLine(15);
        // The key local is reused by every pair, so its last value is freed before the next key is
        // decoded into it.
        RValue_Free(&key.value);
        Jsons_DecodeString(self, other, key.value, 1, &state);
        scope.SetLine(16);
        c.Seek(self, other, state);
        scope.SetLine(17);
        if (!c.Is(":")) {
          scope.SetLine(20);
          ThrowAtPos(self, state, "Expected :");
        }
        scope.SetLine(18);
        expecting_key = false;
      } else if (scope.SetLine(22), c.Is("}")) {
        scope.SetLine(23);
        break;
      } else {
        scope.SetLine(25);
        ThrowAtPos(self, state, "Expected string key");
      }
    } else {
      Local value, ignored;
      scope.SetLine(30);
      RValue* both[2] = {state, ordered};
      // The seek left pos on the value's first character, where the dispatcher reads it.
      Jsons_DecodeSubcontent(self, other, value.value, 2, both);
      scope.SetLine(31);
      if (as_json_struct) {
        scope.SetLine(32);
        Local setter;
        // A JsonStruct gets its entries through its own set method, called with the new struct as
        // self.
        RValue_Copy(&setter.value, Jsons_Read(&made.value, jsons_id::kSet));
        RValue* pair[2] = {&key.value, &value.value};
        VM_CallMethodValue(JS_AsSelf(made.value.obj), self, ignored.value, 2, setter.value, pair);
      } else {
        scope.SetLine(34);
        Jsons_Call(jsons_fn::variable_struct_set, self, ignored.value,
                   {&made.value, &key.value, &value.value});
      }
      scope.SetLine(36);
      c.Seek(self, other, state);
      scope.SetLine(37);
      if (c.Is(",")) {
        scope.SetLine(38);
        expecting_key = true;
      } else if (scope.SetLine(39), c.Is("}")) {
        scope.SetLine(40);
        break;
      } else {
        scope.SetLine(42);
        ThrowAtPos(self, state, "Expected , or }");
      }
    }
  }
  scope.SetLine(47);
  RValue_Copy(&result, &made.value);
  return result;
}

// Appends each decoded value at the next index. [] ends on the first seek, and [1,] passes because
// the seek after the comma finds the closing bracket. A leading comma reaches the dispatcher and
// fails there.
RValue& Jsons_DecodeArray(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                          RValue** args) {
  CompiledCallScope scope("vsl_Script___jsons_decode_array__", self, 6);
  RValue_Free(&result);
  RValue* state = const_cast<RValue*>(Jsons_Arg(argc, args, 0));
  RValue* ordered = const_cast<RValue*>(Jsons_Arg(argc, args, 1));
  Local made;
  // The owner stamp is set before the array is made and again before each write, because nested
  // decodes stamp their own arrays.
  Array_SetCurrentOwner(kArrayOwner);
  Jsons_Call(jsons_fn::new_array, self, made.value, {});
  scope.SetLine(8);
  int32_t count = 0;
  for (;;) {
    JsonsSeekChar c;
    Local value;
    scope.SetLine(11);
    c.Seek(self, other, state);
    scope.SetLine(12);
    if (c.Is("]")) break;
    scope.SetLine(13);
    RValue* both[2] = {state, ordered};
    Jsons_DecodeSubcontent(self, other, value.value, 2, both);
    scope.SetLine(14);
    Array_SetCurrentOwner(kArrayOwner);
    Jsons_SetElement(&made.value, count, &value.value);
    ++count;
    scope.SetLine(15);
    c.Seek(self, other, state);
    scope.SetLine(16);
    if (c.Is(",")) continue;
    scope.SetLine(18);
    if (c.Is("]")) {
      scope.SetLine(19);
      break;
    }
    scope.SetLine(21);
    ThrowAtPos(self, state, "Expected , or ]");
  }
  scope.SetLine(25);
  RValue_Copy(&result, &made.value);
  return result;
}
