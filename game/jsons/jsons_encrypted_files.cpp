// Enciphered JSON files, the format of the best-times file "hs.sav": one
// line of Base64 holding the RC4-enciphered JSON text, no line end. The
// save enciphers before it opens, so a failed save leaves the old file
// byte for byte; the loads read the whole file, decipher and decode it, and
// every damaged content ends in a script exception.
#include "game/jsons/jsons_file_text.h"
#include "game/jsons/jsons_functions.h"
#include "game/jsons/jsons_kit.h"
#include "runner/script/method.h"

namespace {

RValue& DefaultDecipher(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                        RValue** args, const char* name) {
  CompiledCallScope scope(name, self, 6);
  RValue_Free(&result);
  RValue* pair[2] = {const_cast<RValue*>(Jsons_Arg(argc, args, 0)),
                     const_cast<RValue*>(Jsons_Arg(argc, args, 1))};
  return Jsons_Decrypt(self, other, result, 2, pair);
}

RValue& LoadEncrypted(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                      RValue** args, const char* name, CompiledScriptFunction decipher,
                      CompiledScriptFunction decrypt) {
  CompiledCallScope scope(name, self, 5);
  RValue_Free(&result);
  Local key, decfunc, text;
  RValue_SetString(&key.value, kJsonsDefaultKey);
  RValue_SetMethod(&decfunc.value, decipher, self);
  scope.SetLine(8);
  switch (argc) {
    case 3:
      scope.SetLine(10);
      RValue_Copy(&key.value, Jsons_Arg(argc, args, 1));
      RValue_Copy(&decfunc.value, Jsons_Arg(argc, args, 2));
      break;
    case 2:
      scope.SetLine(13);
      RValue_Copy(&key.value, Jsons_Arg(argc, args, 1));
      break;
    case 1:
      break;
    default:
      scope.SetLine(17);
      Jsons_ArgumentCountError(self, "Expected 1-3 arguments, got ", argc);
  }
  scope.SetLine(20);
  JsonsFile_ReadWhole(self, Jsons_Arg(argc, args, 0), &text.value);
  scope.SetLine(21);
  RValue* three[3] = {&text.value, &key.value, &decfunc.value};
  return decrypt(self, other, result, 3, three);
}

}  // namespace

RValue& Jsons_LoadDecipher(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                           RValue** args) {
  return DefaultDecipher(self, other, result, argc, args, "vsl_Script_anon__1709");
}

RValue& Jsons_LoadDecipherSafe(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                               RValue** args) {
  return DefaultDecipher(self, other, result, argc, args, "vsl_Script_anon__17510");
}

RValue& Jsons_LoadEncrypted(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                            RValue** args) {
  return LoadEncrypted(self, other, result, argc, args, "vsl_Script_jsons_load_encrypted",
                       Jsons_LoadDecipher, Jsons_DecryptEntry);
}

RValue& Jsons_LoadEncryptedSafe(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                                RValue** args) {
  return LoadEncrypted(self, other, result, argc, args, "vsl_Script_jsons_load_encrypted_safe",
                       Jsons_LoadDecipherSafe, Jsons_DecryptSafeEntry);
}

RValue& Jsons_SaveCipher(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                         RValue** args) {
  CompiledCallScope scope("vsl_Script_anon__19411", self, 7);
  RValue_Free(&result);
  RValue* pair[2] = {const_cast<RValue*>(Jsons_Arg(argc, args, 0)),
                     const_cast<RValue*>(Jsons_Arg(argc, args, 1))};
  return Jsons_Encrypt(self, other, result, 2, pair);
}

RValue& Jsons_SaveEncrypted(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                            RValue** args) {
  CompiledCallScope scope("vsl_Script_jsons_save_encrypted", self, 5);
  RValue_Free(&result);
  RValue_SetUndefined(&result);
  Local key, encfunc, text;
  RValue_SetString(&key.value, kJsonsDefaultKey);
  RValue_SetMethod(&encfunc.value, Jsons_SaveCipher, self);
  scope.SetLine(8);
  switch (argc) {
    case 4:
      scope.SetLine(10);
      RValue_Copy(&key.value, Jsons_Arg(argc, args, 2));
      RValue_Copy(&encfunc.value, Jsons_Arg(argc, args, 3));
      break;
    case 3:
      scope.SetLine(13);
      RValue_Copy(&key.value, Jsons_Arg(argc, args, 2));
      break;
    case 2:
      break;
    default:
      scope.SetLine(17);
      Jsons_ArgumentCountError(self, "Expected 2-4 arguments, got ", argc);
  }
  scope.SetLine(21);
  RValue* three[3] = {const_cast<RValue*>(Jsons_Arg(argc, args, 1)), &key.value, &encfunc.value};
  Jsons_EncryptEntry(self, other, text.value, 3, three);
  scope.SetLine(22);
  JsonsFile_WriteWhole(self, Jsons_Arg(argc, args, 0), &text.value);
  return result;
}
