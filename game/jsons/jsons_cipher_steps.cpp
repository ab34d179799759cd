// The cipher entry points' shared steps. The line numbers are those of the
// library's compiled code, which error reports name.
#include "game/jsons/jsons_cipher_steps.h"

#include "game/jsons/jsons_functions.h"
#include "game/jsons/jsons_kit.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/method.h"

namespace {

// Key becomes the built-in default key string and cipher a method of `default_cipher` bound to
// self; callers then overwrite either from their arguments.
void SetDefaults(CInstance* self, CompiledScriptFunction default_cipher, RValue* key,
                 RValue* cipher) {
  RValue_SetString(key, kJsonsDefaultKey);
  RValue_SetMethod(cipher, default_cipher, self);
}

}  // namespace

// Forwards only the first two arguments, text and key, to `cipher` inside a call scope named by
// `name`; any further arguments are dropped.
RValue& JsonsCipher_Default(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                            RValue** args, const char* name, int32_t line,
                            CompiledScriptFunction cipher) {
  CompiledCallScope scope(name, self, line);
  RValue_Free(&result);
  RValue* pair[2] = {const_cast<RValue*>(Jsons_Arg(argc, args, 0)),
                     const_cast<RValue*>(Jsons_Arg(argc, args, 1))};
  return cipher(self, other, result, 2, pair);
}

void JsonsCipher_ValueArgs(CompiledCallScope& scope, CInstance* self, int32_t argc, RValue** args,
                           CompiledScriptFunction default_cipher, RValue* key, RValue* cipher) {
  // The defaults go in first, so one argument keeps both defaults and two arguments keep the
  // default cipher.
  SetDefaults(self, default_cipher, key, cipher);
  scope.SetLine(8);
  switch (argc) {
    // Three arguments fall through, so both cipher and key are copied; two copy only the key.
    case 3:
      scope.SetLine(10);
      RValue_Copy(cipher, Jsons_Arg(argc, args, 2));
      [[fallthrough]];
    case 2:
      scope.SetLine(12);
      RValue_Copy(key, Jsons_Arg(argc, args, 1));
      break;
    case 1:
      break;
    // A count of 0 or above 3 is reported with the actual count; key and cipher hold the defaults
    // set above.
    default:
      scope.SetLine(16);
      Jsons_ArgumentCountError(self, "Expected 1-3 arguments, got ", argc);
  }
}

// Example with first = 1: argc 3 takes key from args[1] and cipher from args[2], argc 2 takes the
// key only, argc 1 keeps both defaults. Any other argc, including one below `first`, is reported
// with `expected`.
void JsonsCipher_FileArgs(CompiledCallScope& scope, CInstance* self, int32_t argc, RValue** args,
                          int32_t first, const char* expected,
                          CompiledScriptFunction default_cipher, RValue* key, RValue* cipher) {
  SetDefaults(self, default_cipher, key, cipher);
  scope.SetLine(8);
  if (argc == first + 2) {
    scope.SetLine(10);
    RValue_Copy(key, Jsons_Arg(argc, args, first));
    RValue_Copy(cipher, Jsons_Arg(argc, args, first + 1));
  } else if (argc == first + 1) {
    scope.SetLine(13);
    RValue_Copy(key, Jsons_Arg(argc, args, first));
  } else if (argc != first) {
    scope.SetLine(17);
    Jsons_ArgumentCountError(self, expected, argc);
  }
}

// Either path writes into `result`. A method value is called directly with (text, key); anything
// else goes to script_execute with the cipher as its first argument.
RValue& JsonsCipher_Call(CInstance* self, CInstance* other, RValue& result,
                         const RValue* is_method, const RValue* cipher, RValue* text, RValue* key) {
  if (RValue_ToBool(is_method)) {
    RValue* pair[2] = {text, key};
    return VM_CallMethodValue(self, other, result, 2, *cipher, pair);
  }
  return Jsons_Call(jsons_fn::script_execute, self, result, {cipher, text, key});
}
