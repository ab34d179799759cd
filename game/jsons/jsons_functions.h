// The library's compiled functions, one per row of its share of the link
// record, with the own record {name, index} of each that the loader fills.
#pragma once

#include <cstdint>

#include "runner/data/link_record.h"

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
JSONS_FUNCTION(Jsons_DecodeArray);
JSONS_FUNCTION(Jsons_DecodeBool);
JSONS_FUNCTION(Jsons_DecodeReal);
JSONS_FUNCTION(Jsons_DecodeSeek);
JSONS_FUNCTION(Jsons_DecodeString);
JSONS_FUNCTION(Jsons_DecodeStruct);
JSONS_FUNCTION(Jsons_EmptyStructLiteral);
JSONS_FUNCTION(Jsons_DecodeSubcontent);
JSONS_FUNCTION(Jsons_DecodeUndefined);
JSONS_FUNCTION(Jsons_HexToDecimal);
JSONS_FUNCTION(Jsons_IsWhitespace);
// The cipher.
JSONS_FUNCTION(Jsons_Decrypt);
JSONS_FUNCTION(Jsons_Encrypt);
JSONS_FUNCTION(Jsons_Rc4);
// Entry points.
JSONS_FUNCTION(Jsons_Decode);
JSONS_FUNCTION(Jsons_DecodeStateLiteral);
JSONS_FUNCTION(Jsons_DecodeSafe);
JSONS_FUNCTION(Jsons_DecodeSafeStateLiteral);
JSONS_FUNCTION(Jsons_DecryptEntry);
JSONS_FUNCTION(Jsons_DefaultDecipher);
JSONS_FUNCTION(Jsons_DecryptSafeEntry);
JSONS_FUNCTION(Jsons_DefaultDecipherSafe);

#undef JSONS_FUNCTION

// Own records of the functions that reach their static struct.
namespace jsons_self {
extern VSLFunctionRecord parse_exception, type_exception, json_struct, decode_struct, struct4,
    decode, state6, decode_safe, state7;
}  // namespace jsons_self
