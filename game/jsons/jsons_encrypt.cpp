// jsons_encrypt: a value as JSON text handed with a key to a cipher, by
// default the library's RC4-and-Base64 encipherer with its built-in key.
#include "game/jsons/jsons_cipher_steps.h"
#include "game/jsons/jsons_functions.h"
#include "game/jsons/jsons_kit.h"

RValue& Jsons_DefaultCipher(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                            RValue** args) {
  return JsonsCipher_Default(self, other, result, argc, args, "vsl_Script_anon__1638", 7,
                             Jsons_Encrypt);
}

RValue& Jsons_EncryptEntry(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                           RValue** args) {
  CompiledCallScope scope("vsl_Script_jsons_encrypt", self, 6);
  RValue_Free(&result);
  Local key, encfunc, text, is_method;
  JsonsCipher_ValueArgs(scope, self, argc, args, Jsons_DefaultCipher, &key.value, &encfunc.value);
  scope.SetLine(19);
  Jsons_Call(jsons_fn::is_method, self, is_method.value, {&encfunc.value});
  scope.SetLine(20);
  RValue* value = const_cast<RValue*>(Jsons_Arg(argc, args, 0));
  Jsons_Encode(self, other, text.value, 1, &value);
  scope.SetLine(21);
  return JsonsCipher_Call(self, other, result, &is_method.value, &encfunc.value, &text.value,
                          &key.value);
}
