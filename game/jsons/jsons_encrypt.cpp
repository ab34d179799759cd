// jsons_encrypt: a value as JSON text handed with a key to a cipher, by
// default the library's RC4-and-Base64 encipherer with its built-in key.
#include "game/jsons/jsons_functions.h"
#include "game/jsons/jsons_kit.h"
#include "runner/script/code_function.h"
#include "runner/script/method.h"

RValue& Jsons_DefaultCipher(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                            RValue** args) {
  CompiledCallScope scope("vsl_Script_anon__1638", self, 7);
  RValue_Free(&result);
  RValue* pair[2] = {const_cast<RValue*>(Jsons_Arg(argc, args, 0)),
                     const_cast<RValue*>(Jsons_Arg(argc, args, 1))};
  return Jsons_Encrypt(self, other, result, 2, pair);
}

RValue& Jsons_EncryptEntry(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                           RValue** args) {
  CompiledCallScope scope("vsl_Script_jsons_encrypt", self, 6);
  RValue_Free(&result);
  Local key, encfunc, text, is_method;
  RValue_SetString(&key.value, kJsonsDefaultKey);
  RValue_SetMethod(&encfunc.value, Jsons_DefaultCipher, self);
  scope.SetLine(8);
  switch (argc) {
    case 3:
      scope.SetLine(10);
      RValue_Copy(&encfunc.value, Jsons_Arg(argc, args, 2));
      [[fallthrough]];
    case 2:
      scope.SetLine(12);
      RValue_Copy(&key.value, Jsons_Arg(argc, args, 1));
      break;
    case 1:
      break;
    default:
      scope.SetLine(16);
      Jsons_ArgumentCountError(self, "Expected 1-3 arguments, got ", argc);
  }
  scope.SetLine(19);
  Jsons_Call(jsons_fn::is_method, self, is_method.value, {&encfunc.value});
  scope.SetLine(20);
  RValue* value = const_cast<RValue*>(Jsons_Arg(argc, args, 0));
  Jsons_Encode(self, other, text.value, 1, &value);
  scope.SetLine(21);
  if (RValue_ToBool(&is_method.value)) {
    RValue* pair[2] = {&text.value, &key.value};
    VM_CallMethodValue(self, other, result, 2, encfunc.value, pair);
  } else {
    Jsons_Call(jsons_fn::script_execute, self, result, {&encfunc.value, &text.value, &key.value});
  }
  return result;
}
