// The library's compiled functions, one per row of its share of the link
// record, with the own record {name, index} of each that the loader fills.
#pragma once

#include <cstdint>

#include "runner/core/script/compiled_link.h"

struct RValue;
class CInstance;

#define JSONS_FUNCTION(name) \
  RValue& name(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** args)

// Exceptions.
JSONS_FUNCTION(Jsons_InitParseException);
JSONS_FUNCTION(Jsons_ParseExceptionToString);
JSONS_FUNCTION(Jsons_ParseException);
JSONS_FUNCTION(Jsons_InitTypeException);
JSONS_FUNCTION(Jsons_TypeExceptionToString);
JSONS_FUNCTION(Jsons_TypeException);
JSONS_FUNCTION(Jsons_InitConfig);
// JsonStruct.
JSONS_FUNCTION(Jsons_InitJsonStruct);
JSONS_FUNCTION(JsonStruct_Get);
JSONS_FUNCTION(JsonStruct_Set);
JSONS_FUNCTION(JsonStruct_Keys);
JSONS_FUNCTION(JsonStruct_Size);
JSONS_FUNCTION(JsonStruct_Construct);
// The decoder.
JSONS_FUNCTION(Jsons_DecodeArray);  // __jsons_decode_array__ (state, ordered)
JSONS_FUNCTION(Jsons_DecodeBool);  // __jsons_decode_bool__ (state)
JSONS_FUNCTION(Jsons_DecodeReal);  // __jsons_decode_real__ (state)
JSONS_FUNCTION(Jsons_DecodeSeek);  // __jsons_decode_seek__ (state)
JSONS_FUNCTION(Jsons_DecodeString);  // __jsons_decode_string__ (state)
JSONS_FUNCTION(Jsons_DecodeStruct);  // __jsons_decode_struct__ (state, ordered)
// The empty struct literal ___struct___4 of __jsons_decode_struct__.
JSONS_FUNCTION(Jsons_EmptyStructLiteral);
JSONS_FUNCTION(Jsons_DecodeSubcontent);  // __jsons_decode_subcontent__ (state, ordered)
JSONS_FUNCTION(Jsons_DecodeUndefined);  // __jsons_decode_undefined__ (state)
JSONS_FUNCTION(Jsons_HexToDecimal);  // __jsons_hex_to_decimal__ (text)
JSONS_FUNCTION(Jsons_IsWhitespace);  // __jsons_is_whitespace__ (ch)
// The cipher.
JSONS_FUNCTION(Jsons_Decrypt);  // __jsons_decrypt__ (text, key)
JSONS_FUNCTION(Jsons_Encrypt);  // __jsons_encrypt__ (text, key)
JSONS_FUNCTION(Jsons_Rc4);  // __jsons_rc4__ (buffer, key, offset, length)
// Entry points.
JSONS_FUNCTION(Jsons_Decode);  // jsons_decode (text)
JSONS_FUNCTION(Jsons_DecodeStateLiteral);  // its parse state's struct literal ___struct___6
JSONS_FUNCTION(Jsons_DecodeSafe);  // jsons_decode_safe (text)
JSONS_FUNCTION(Jsons_DecodeSafeStateLiteral);  // its parse state's struct literal ___struct___7
JSONS_FUNCTION(Jsons_DecryptEntry);  // jsons_decrypt (text [, key [, decfunc]])
JSONS_FUNCTION(Jsons_DefaultDecipher);  // its default decipher function
JSONS_FUNCTION(Jsons_DecryptSafeEntry);  // jsons_decrypt_safe (text [, key [, decfunc]])
JSONS_FUNCTION(Jsons_DefaultDecipherSafe);  // its default decipher function

// Deep copy.
JSONS_FUNCTION(Jsons_Clone);  // jsons_clone (value)
JSONS_FUNCTION(Jsons_CloneStructLiteral);  // its empty struct literal ___struct___5
// The encoder and enciphered text.
JSONS_FUNCTION(Jsons_Encode);  // jsons_encode (value)
JSONS_FUNCTION(Jsons_EncryptEntry);  // jsons_encrypt (value [, key [, encfunc]])
JSONS_FUNCTION(Jsons_DefaultCipher);  // its default cipher function
// Number text.
JSONS_FUNCTION(Jsons_RealEncoderDetailed);  // jsons_real_encoder_detailed (value)
JSONS_FUNCTION(Jsons_RealEncoderStringFormat);  // jsons_real_encoder_string_format (value)
// Files.
JSONS_FUNCTION(Jsons_Load);  // jsons_load (name)
JSONS_FUNCTION(Jsons_LoadSafe);  // jsons_load_safe (name)
JSONS_FUNCTION(Jsons_Save);  // jsons_save (name, value)
JSONS_FUNCTION(Jsons_LoadEncrypted);  // jsons_load_encrypted (name [, key [, decfunc]])
JSONS_FUNCTION(Jsons_LoadDecipher);  // its default decipher function
JSONS_FUNCTION(Jsons_LoadEncryptedSafe);  // jsons_load_encrypted_safe (name [, key [, decfunc]])
JSONS_FUNCTION(Jsons_LoadDecipherSafe);  // its default decipher function
JSONS_FUNCTION(Jsons_SaveEncrypted);  // jsons_save_encrypted (name, value [, key [, encfunc]])
JSONS_FUNCTION(Jsons_SaveCipher);  // its default cipher function

#undef JSONS_FUNCTION

// Own records of the functions that reach their static struct.
namespace jsons_self {
extern VSLFunctionRecord parse_exception, type_exception, json_struct, decode_struct, struct4,
    decode, state6, decode_safe, state7, clone, struct5;
}  // namespace jsons_self
