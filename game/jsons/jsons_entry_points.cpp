// The decode and decrypt entry points: jsons_decode gives plain structs for
// JSON objects, the _safe forms JsonStruct values; the decrypt forms
// decipher first, by default with the library's own cipher and key.
#include <cstdint>

#include "game/jsons/jsons_cipher_steps.h"
#include "game/jsons/jsons_constructor.h"
#include "game/jsons/jsons_decoder.h"
#include "game/jsons/jsons_functions.h"
#include "game/jsons/jsons_ids.h"
#include "game/jsons/jsons_kit.h"
#include "game/jsons/jsons_text.h"
#include "runner/core/foundation/kk_object.h"

namespace {

// The parse state's struct literal { str: text, pos: 0 }.
void StateLiteral(CInstance* self, const VSLFunctionRecord& own, int32_t argc, RValue** args) {
  ConstructorScope literal(self, own);
  // Built as a real so that pos starts numeric at 0 in every new parse state.
  const RValue zero = [] {
    RValue value;
    RValue_SetReal(&value, 0);
    return value;
  }();
  // str holds argument 0 as passed, so the state reads the caller's text.
  Jsons_Write(literal.self(), jsons_id::kStr, Jsons_Arg(argc, args, 0));
  Jsons_Write(literal.self(), jsons_id::kPos, &zero);
}

// Shared body of jsons_decode and jsons_decode_safe. It builds a parse state from the literal
// method and the text, asks Jsons_DecodeSeek for the first character to read, and throws on empty
// input. It then decodes, with `ordered` choosing JsonStruct values for objects.
RValue& Decode(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** args,
               const char* name, const VSLFunctionRecord& own, int32_t literal_id,
               CompiledScriptFunction literal, bool ordered) {
  CompiledCallScope scope(name, self, 6);
  RValue_Free(&result);
  const RValue* text = Jsons_Arg(argc, args, 0);
  JsonsTextScope reading(text);
  Local method, state, c, flag;
  // The literal is stored as a method on the static struct of the entry's own record. When no
  // static struct comes back, `method` stays undefined and new_object receives undefined.
  KKObjectBase* statics = Jsons_StoreStaticMethod(own, literal_id, literal);
  if (statics != nullptr) RValue_Copy(&method.value, statics->GetMemberSlot(literal_id));
  Jsons_Call(jsons_fn::new_object, self, state.value, {&method.value, text});
  scope.SetLine(7);
  RValue* pointer = &state.value;
  Jsons_DecodeSeek(self, other, c.value, 1, &pointer);
  scope.SetLine(9);
  Local empty;
  RValue_SetString(&empty.value, "");
  // An empty seek result means the text ran out before any content. For "" or "   " this throws
  // "Unexpected end of string" at the state's pos.
  if (Jsons_Equal(&c.value, &empty.value)) {
    Local position;
    RValue_Copy(&position.value, JsonsState_Pos(&state.value));
    Jsons_ThrowParse(self, &position.value, "Unexpected end of string");
  }
  scope.SetLine(11);
  // JsonsReader_Decode is tried first. When it returns true, the result is already filled and the
  // subcontent decoder is skipped.
  if (JsonsReader_Decode(self, &state.value, ordered, &result)) return result;
  // The flag is passed as a script bool: false for jsons_decode and true for jsons_decode_safe.
  RValue_SetBool(&flag.value, ordered);
  RValue* both[2] = {&state.value, &flag.value};
  return Jsons_DecodeSubcontent(self, other, result, 2, both);
}

// Shared body of both decrypt entries. It fills key and decfunc, runs decfunc on (text, key), and
// decodes the plain text it returns.
RValue& Decrypt(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** args,
                const char* name, CompiledScriptFunction decipher,
                CompiledScriptFunction decode) {
  CompiledCallScope scope(name, self, 6);
  RValue_Free(&result);
  Local key, decfunc, plain;
  JsonsCipher_ValueArgs(scope, self, argc, args, decipher, &key.value, &decfunc.value);
  scope.SetLine(19);
  Local is_method;
  const RValue* text = Jsons_Arg(argc, args, 0);
  // Whether decfunc is a method is checked first. The flag then goes to JsonsCipher_Call together
  // with the function, the text and the key.
  Jsons_Call(jsons_fn::is_method, self, is_method.value, {&decfunc.value});
  JsonsCipher_Call(self, other, plain.value, &is_method.value, &decfunc.value,
                   const_cast<RValue*>(text), &key.value);
  RValue* pointer = &plain.value;
  // The deciphered text becomes argument 0 of the decode entry, whose result is returned.
  return decode(self, other, result, 1, &pointer);
}

}  // namespace

// The two state literals differ only in their scope name and own record, each paired with its own
// entry's static struct id.
RValue& Jsons_DecodeStateLiteral(CInstance* self, CInstance*, RValue& result, int32_t argc,
                                 RValue** args) {
  CompiledCallScope scope("vsl_Script____struct___6", self);
  RValue_Free(&result);
  StateLiteral(self, jsons_self::state6, argc, args);
  return result;
}

RValue& Jsons_DecodeSafeStateLiteral(CInstance* self, CInstance*, RValue& result, int32_t argc,
                                     RValue** args) {
  CompiledCallScope scope("vsl_Script____struct___7", self);
  RValue_Free(&result);
  StateLiteral(self, jsons_self::state7, argc, args);
  return result;
}

RValue& Jsons_Decode(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                     RValue** args) {
  // Uses ___struct___6 and ordered false, so objects decode to plain structs.
  return Decode(self, other, result, argc, args, "vsl_Script_jsons_decode", jsons_self::decode,
                jsons_id::kStruct6, Jsons_DecodeStateLiteral, false);
}

RValue& Jsons_DecodeSafe(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                         RValue** args) {
  return Decode(self, other, result, argc, args, "vsl_Script_jsons_decode_safe",
                jsons_self::decode_safe, jsons_id::kStruct7, Jsons_DecodeSafeStateLiteral, true);
}

RValue& Jsons_DecryptEntry(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                           RValue** args) {
  // jsons_decrypt pairs Jsons_DefaultDecipher with Jsons_Decode, and the safe entry pairs the safe
  // decipher with Jsons_DecodeSafe.
  return Decrypt(self, other, result, argc, args, "vsl_Script_jsons_decrypt",
                 Jsons_DefaultDecipher, Jsons_Decode);
}

RValue& Jsons_DecryptSafeEntry(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                               RValue** args) {
  return Decrypt(self, other, result, argc, args, "vsl_Script_jsons_decrypt_safe",
                 Jsons_DefaultDecipherSafe, Jsons_DecodeSafe);
}

RValue& Jsons_DefaultDecipher(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                              RValue** args) {
  // Both default deciphers forward to Jsons_Decrypt and differ only in their scope name.
  return JsonsCipher_Default(self, other, result, argc, args, "vsl_Script_anon__1736", 7,
                             Jsons_Decrypt);
}

RValue& Jsons_DefaultDecipherSafe(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                                  RValue** args) {
  return JsonsCipher_Default(self, other, result, argc, args, "vsl_Script_anon__1787", 7,
                             Jsons_Decrypt);
}
