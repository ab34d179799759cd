// The two exception struct types of the library, their text forms, and the
// script-file initialisers that bind the library's constructors.
#include "game/jsons/jsons_constructor.h"
#include "game/jsons/jsons_functions.h"
#include "game/jsons/jsons_ids.h"
#include "game/jsons/jsons_kit.h"
#include "game/jsons/jsons_reset.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/value_ops.h"
#include "runner/core/script/method.h"
#include "runner/core/structs/js_globals.h"

namespace {

// Each flag is handed to InstallOnce so that each constructor installs its toString at most once.
// Jsons_Reset clears both flags.
bool g_parse_statics = false;
bool g_type_statics = false;

const char kParseName[] = "vsl_Script_JsonStructParseException";
const char kTypeName[] = "vsl_Script_JsonStructTypeException";

// Binds a global to an unbound method value of the compiled function.
void BindGlobal(int32_t id, CompiledScriptFunction function) {
  Local method;
  RValue_SetMethod(&method.value, function, nullptr);
  Jsons_Write(g_JSGlobalObject, id, &method.value);
}

}  // namespace

// Clears both install flags and the JsonStruct state. This lets a later run install the static
// methods again.
void Jsons_Reset() {
  g_parse_statics = false;
  g_type_statics = false;
  JsonStruct_Reset();
}

RValue& Jsons_ParseException(CInstance* self, CInstance*, RValue& result, int32_t argc,
                             RValue** args) {
  CompiledCallScope scope(kParseName, self);
  RValue_Free(&result);
  ConstructorScope constructor(self, jsons_self::parse_exception);
  scope.SetLine(6);
  const StaticMethod methods[] = {{jsons_id::kToString, Jsons_ParseExceptionToString}};
  // The flag is passed by reference, so only the first construction since the last reset installs
  // toString.
  constructor.InstallOnce(g_parse_statics, methods, 1);
  scope.SetLine(4);
  // pos comes from argument 0 and description from argument 1. A missing argument becomes
  // undefined through Jsons_Arg.
  Jsons_Write(constructor.self(), jsons_id::kPos, Jsons_Arg(argc, args, 0));
  scope.SetLine(5);
  Jsons_Write(constructor.self(), jsons_id::kDescription, Jsons_Arg(argc, args, 1));
  constructor.Finish();
  return result;
}

RValue& Jsons_ParseExceptionToString(CInstance* self, CInstance*, RValue& result, int32_t,
                                     RValue**) {
  CompiledCallScope scope(
      "vsl_Script_anon_JsonStructParseException_vsl_GlobalScript_JsonStructParseException_2560_"
      "JsonStructParseException_vsl_GlobalScript_JsonStructParseException",
      self, 7);
  RValue_Free(&result);
  const RValue me = Jsons_SelfValue(self);
  Local description, pos, digits, joined, at;
  // Both members are read from self and may come from the prototype. pos is converted with
  // `string` before joining.
  RValue_Copy(&description.value, Jsons_Read(&me, jsons_id::kDescription));
  RValue_Copy(&pos.value, Jsons_Read(&me, jsons_id::kPos));
  Jsons_Call(jsons_fn::string, self, digits.value, {&pos.value});
  RValue_SetString(&at.value, " at position ");
  // For example, description "Unexpected end of string" with pos 0 yields "Unexpected end of
  // string at position 0".
  RValue_Add_VV(&joined.value, &description.value, &at.value);
  RValue_Add_VV(&result, &joined.value, &digits.value);
  return result;
}

RValue& Jsons_InitParseException(CInstance* self, CInstance*, RValue& result, int32_t, RValue**) {
  CompiledCallScope scope("vsl_GlobalScript_JsonStructParseException", self, 3);
  RValue_Free(&result);
  // The script-file initialiser makes the constructor reachable as the global
  // JsonStructParseException.
  BindGlobal(jsons_id::kParseException, Jsons_ParseException);
  return result;
}

RValue& Jsons_TypeException(CInstance* self, CInstance*, RValue& result, int32_t argc,
                            RValue** args) {
  CompiledCallScope scope(kTypeName, self);
  RValue_Free(&result);
  ConstructorScope constructor(self, jsons_self::type_exception);
  scope.SetLine(3);
  const StaticMethod methods[] = {{jsons_id::kToString, Jsons_TypeExceptionToString}};
  // This follows the same pattern as the parse exception, with its own flag and its own toString.
  constructor.InstallOnce(g_type_statics, methods, 1);
  scope.SetLine(2);
  // The offending value is kept as `value`, taken from argument 0 or undefined if it is missing.
  Jsons_Write(constructor.self(), jsons_id::kValue, Jsons_Arg(argc, args, 0));
  constructor.Finish();
  return result;
}

RValue& Jsons_TypeExceptionToString(CInstance* self, CInstance*, RValue& result, int32_t,
                                    RValue**) {
  CompiledCallScope scope(
      "vsl_Script_anon_JsonStructTypeException_vsl_GlobalScript_JsonStructTypeException_871_"
      "JsonStructTypeException_vsl_GlobalScript_JsonStructTypeException",
      self, 3);
  RValue_Free(&result);
  const RValue me = Jsons_SelfValue(self);
  Local value, text, kind, head, lead, colon, joined;
  RValue_Copy(&value.value, Jsons_Read(&me, jsons_id::kValue));
  // The text first: a struct's toString runs before its kind is named.
  Jsons_Call(jsons_fn::string, self, text.value, {&value.value});
  Jsons_Call(jsons_fn::typeof_, self, kind.value, {&value.value});
  // The message is the head, then the typeof name, then ": ", then the value's string form. For a
  // value of kind k with text t, that is "JSON Structs: Unsupported type k: t".
  RValue_SetString(&head.value, "JSON Structs: Unsupported type ");
  RValue_SetString(&colon.value, ": ");
  RValue_Add_VV(&lead.value, &head.value, &kind.value);
  RValue_Add_VV(&joined.value, &lead.value, &colon.value);
  RValue_Add_VV(&result, &joined.value, &text.value);
  return result;
}

RValue& Jsons_InitTypeException(CInstance* self, CInstance*, RValue& result, int32_t, RValue**) {
  CompiledCallScope scope("vsl_GlobalScript_JsonStructTypeException", self, 1);
  RValue_Free(&result);
  // Binds the global JsonStructTypeException to the constructor as an unbound method.
  BindGlobal(jsons_id::kTypeException, Jsons_TypeException);
  return result;
}

RValue& Jsons_InitJsonStruct(CInstance* self, CInstance*, RValue& result, int32_t, RValue**) {
  CompiledCallScope scope("vsl_GlobalScript_JsonStructDataType", self, 1);
  RValue_Free(&result);
  // Binds the global JsonStruct to JsonStruct_Construct.
  BindGlobal(jsons_id::kJsonStruct, JsonStruct_Construct);
  return result;
}

RValue& Jsons_InitConfig(CInstance* self, CInstance*, RValue& result, int32_t, RValue**) {
  CompiledCallScope scope("vsl_GlobalScript___JSONS_CONFIG__", self);
  // The config initialiser sets nothing. It only clears and returns the result.
  RValue_Free(&result);
  return result;
}
