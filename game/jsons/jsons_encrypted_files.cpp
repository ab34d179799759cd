// Enciphered JSON files, the format of the best-times file "hs.sav": one
// line of Base64 holding the RC4-enciphered JSON text, no line end. The
// save enciphers before it opens, so a failed save leaves the old file
// byte for byte; the loads read the whole file, decipher and decode it, and
// every damaged content ends in a script exception.
#include "game/jsons/jsons_cipher_steps.h"
#include "game/jsons/jsons_file_text.h"
#include "game/jsons/jsons_functions.h"
#include "game/jsons/jsons_kit.h"

namespace {

// Shared body of both encrypted loads. The argument step fills key and decfunc, the whole file
// named by argument 0 is read as text, and then the decrypt entry deciphers and decodes that text.
// Whatever the decrypt entry returns is this function's result.
RValue& LoadEncrypted(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                      RValue** args, const char* name, CompiledScriptFunction decipher,
                      CompiledScriptFunction decrypt) {
  CompiledCallScope scope(name, self, 5);
  RValue_Free(&result);
  Local key, decfunc, text;
  // The minimum count of 1 and the message head go to the count check. The `decipher` function is
  // handed in along with the key and function slots the step fills.
  JsonsCipher_FileArgs(scope, self, argc, args, 1, "Expected 1-3 arguments, got ", decipher,
                       &key.value, &decfunc.value);
  scope.SetLine(20);
  // The file is read before any deciphering. A missing or unreadable file therefore raises from
  // the read, and the decrypt entry never runs.
  JsonsFile_ReadWhole(self, Jsons_Arg(argc, args, 0), &text.value);
  scope.SetLine(21);
  // Built in the (text, key, decfunc) order that jsons_decrypt and jsons_decrypt_safe take as
  // their three arguments.
  RValue* three[3] = {&text.value, &key.value, &decfunc.value};
  return decrypt(self, other, result, 3, three);
}

}  // namespace

// Both default decipher functions forward to Jsons_Decrypt through JsonsCipher_Default, and they
// differ only in their scope name.
RValue& Jsons_LoadDecipher(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                           RValue** args) {
  return JsonsCipher_Default(self, other, result, argc, args, "vsl_Script_anon__1709", 6,
                             Jsons_Decrypt);
}

RValue& Jsons_LoadDecipherSafe(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                               RValue** args) {
  return JsonsCipher_Default(self, other, result, argc, args, "vsl_Script_anon__17510", 6,
                             Jsons_Decrypt);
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
  return JsonsCipher_Default(self, other, result, argc, args, "vsl_Script_anon__19411", 7,
                             Jsons_Encrypt);
}

RValue& Jsons_SaveEncrypted(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                            RValue** args) {
  CompiledCallScope scope("vsl_Script_jsons_save_encrypted", self, 5);
  RValue_Free(&result);
  // The result is set to undefined up front, so a save that completes always returns undefined to
  // script code.
  RValue_SetUndefined(&result);
  Local key, encfunc, text;
  // At least two arguments are needed, the name and the value. Key and encfunc are optional, and
  // Jsons_SaveCipher is the function handed in for the cipher.
  JsonsCipher_FileArgs(scope, self, argc, args, 2, "Expected 2-4 arguments, got ",
                       Jsons_SaveCipher, &key.value, &encfunc.value);
  scope.SetLine(21);
  // Argument 1, the value, leads the triple given to the encrypt entry. Argument 0, the name, is
  // used only by the write.
  RValue* three[3] = {const_cast<RValue*>(Jsons_Arg(argc, args, 1)), &key.value, &encfunc.value};
  // Writes the Base64 text into `text`. Any exception from encoding or enciphering leaves this
  // function here, before the file is opened.
  Jsons_EncryptEntry(self, other, text.value, 3, three);
  scope.SetLine(22);
  JsonsFile_WriteWhole(self, Jsons_Arg(argc, args, 0), &text.value);
  return result;
}
