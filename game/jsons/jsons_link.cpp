// The library's rows and records for the game's link record, and the
// operations its compiled functions share.
#include "game/jsons/jsons_link.h"

#include <cstring>

#include "game/jsons/jsons_functions.h"
#include "game/jsons/jsons_kit.h"
#include "runner/foundation/array.h"
#include "runner/foundation/gc.h"
#include "runner/foundation/kk_object.h"
#include "runner/foundation/ref_string.h"
#include "runner/foundation/runtime_error.h"
#include "runner/foundation/value_compare.h"
#include "runner/foundation/value_ops.h"
#include "runner/script/code_function.h"
#include "runner/script/compiled_link.h"
#include "runner/script/method.h"
#include "runner/structs/js_errors.h"

namespace jsons_fn {
VSLFunctionRecord string{"string", 0}, typeof_{"typeof", 0}, new_object{"@@NewVSLObject@@", 0},
    new_array{"@@NewVSLArray@@", 0}, this_{"@@This@@", 0}, array_length{"array_length", 0},
    array_create{"array_create", 0}, variable_struct_get_names{"variable_struct_get_names", 0},
    variable_struct_get{"variable_struct_get", 0}, variable_struct_set{"variable_struct_set", 0},
    show_error{"show_error", 0}, parse_exception{"vsl_Script_JsonStructParseException", 0},
    type_exception{"vsl_Script_JsonStructTypeException", 0},
    json_struct{"vsl_Script_JsonStruct", 0}, string_copy{"string_copy", 0}, bool_{"bool", 0},
    string_length{"string_length", 0}, string_char_at{"string_char_at", 0},
    string_pos{"string_pos", 0}, real{"real", 0}, buffer_create{"buffer_create", 0},
    buffer_write{"buffer_write", 0}, buffer_seek{"buffer_seek", 0}, buffer_read{"buffer_read", 0},
    buffer_delete{"buffer_delete", 0}, buffer_peek{"buffer_peek", 0},
    buffer_tell{"buffer_tell", 0}, buffer_get_size{"buffer_get_size", 0},
    buffer_base64_encode{"buffer_base64_encode", 0},
    buffer_base64_decode{"buffer_base64_decode", 0},
    string_byte_length{"string_byte_length", 0}, string_lower{"string_lower", 0},
    chr{"chr", 0}, ord{"ord", 0}, is_method{"is_method", 0},
    script_execute{"script_execute", 0}, instanceof{"instanceof", 0},
    file_text_open_read{"file_text_open_read", 0},
    file_text_read_string{"file_text_read_string", 0}, file_text_eof{"file_text_eof", 0},
    file_text_readln{"file_text_readln", 0}, file_text_close{"file_text_close", 0},
    file_text_open_write{"file_text_open_write", 0},
    file_text_write_string{"file_text_write_string", 0};
}  // namespace jsons_fn

namespace {

using namespace jsons_fn;

VSLFunctionRecord* g_records[] = {
    &string, &typeof_, &new_object, &new_array, &this_, &array_length, &array_create,
    &variable_struct_get_names, &variable_struct_get, &variable_struct_set, &show_error,
    &parse_exception, &type_exception, &json_struct, &string_copy, &bool_, &string_length,
    &string_char_at, &string_pos, &real, &buffer_create, &buffer_write, &buffer_seek,
    &buffer_read, &buffer_delete, &buffer_peek, &buffer_tell, &buffer_get_size,
    &buffer_base64_encode, &buffer_base64_decode, &string_byte_length, &string_lower, &chr,
    &ord, &is_method, &script_execute, &instanceof, &file_text_open_read,
    &file_text_read_string, &file_text_eof, &file_text_readln, &file_text_close,
    &file_text_open_write, &file_text_write_string, nullptr};

}  // namespace

// Each row's own record starts as 100000 + its entry number; the loader
// puts the script id there.
#define JSONS_ROW(entry, record, name, function) \
  VSLFunctionRecord record{name, 100000 + entry}; \
  const CompiledCodeRow record##_row{name, function, &record}

namespace jsons_self {
JSONS_ROW(15, init_parse_exception, "vsl_GlobalScript_JsonStructParseException",
          Jsons_InitParseException);
JSONS_ROW(16, parse_exception_to_string,
          "vsl_Script_anon_JsonStructParseException_vsl_GlobalScript_JsonStructParseException_2560_"
          "JsonStructParseException_vsl_GlobalScript_JsonStructParseException",
          Jsons_ParseExceptionToString);
JSONS_ROW(17, parse_exception, "vsl_Script_JsonStructParseException", Jsons_ParseException);
JSONS_ROW(18, init_type_exception, "vsl_GlobalScript_JsonStructTypeException",
          Jsons_InitTypeException);
JSONS_ROW(19, type_exception_to_string,
          "vsl_Script_anon_JsonStructTypeException_vsl_GlobalScript_JsonStructTypeException_871_"
          "JsonStructTypeException_vsl_GlobalScript_JsonStructTypeException",
          Jsons_TypeExceptionToString);
JSONS_ROW(20, type_exception, "vsl_Script_JsonStructTypeException", Jsons_TypeException);
JSONS_ROW(22, init_json_struct, "vsl_GlobalScript_JsonStructDataType", Jsons_InitJsonStruct);
JSONS_ROW(23, json_struct_get,
          "vsl_Script_anon_JsonStruct_vsl_GlobalScript_JsonStructDataType_6332_JsonStruct_"
          "vsl_GlobalScript_JsonStructDataType",
          JsonStruct_Get);
JSONS_ROW(24, json_struct_set,
          "vsl_Script_anon_JsonStruct_vsl_GlobalScript_JsonStructDataType_7993_JsonStruct_"
          "vsl_GlobalScript_JsonStructDataType",
          JsonStruct_Set);
JSONS_ROW(25, json_struct_keys,
          "vsl_Script_anon_JsonStruct_vsl_GlobalScript_JsonStructDataType_10624_JsonStruct_"
          "vsl_GlobalScript_JsonStructDataType",
          JsonStruct_Keys);
JSONS_ROW(26, json_struct_size,
          "vsl_Script_anon_JsonStruct_vsl_GlobalScript_JsonStructDataType_13045_JsonStruct_"
          "vsl_GlobalScript_JsonStructDataType",
          JsonStruct_Size);
JSONS_ROW(27, json_struct, "vsl_Script_JsonStruct", JsonStruct_Construct);
JSONS_ROW(28, init_config, "vsl_GlobalScript___JSONS_CONFIG__", Jsons_InitConfig);
JSONS_ROW(99, decode_array, "vsl_Script___jsons_decode_array__", Jsons_DecodeArray);
JSONS_ROW(100, decode_bool, "vsl_Script___jsons_decode_bool__", Jsons_DecodeBool);
JSONS_ROW(101, decode_real, "vsl_Script___jsons_decode_real__", Jsons_DecodeReal);
JSONS_ROW(102, decode_seek, "vsl_Script___jsons_decode_seek__", Jsons_DecodeSeek);
JSONS_ROW(103, decode_string, "vsl_Script___jsons_decode_string__", Jsons_DecodeString);
JSONS_ROW(104, decode_struct, "vsl_Script___jsons_decode_struct__", Jsons_DecodeStruct);
JSONS_ROW(105, struct4, "vsl_Script____struct___4", Jsons_EmptyStructLiteral);
JSONS_ROW(106, decode_subcontent, "vsl_Script___jsons_decode_subcontent__",
          Jsons_DecodeSubcontent);
JSONS_ROW(107, decode_undefined, "vsl_Script___jsons_decode_undefined__", Jsons_DecodeUndefined);
JSONS_ROW(108, decrypt, "vsl_Script___jsons_decrypt__", Jsons_Decrypt);
JSONS_ROW(109, encrypt, "vsl_Script___jsons_encrypt__", Jsons_Encrypt);
JSONS_ROW(110, hex_to_decimal, "vsl_Script___jsons_hex_to_decimal__", Jsons_HexToDecimal);
JSONS_ROW(111, is_whitespace, "vsl_Script___jsons_is_whitespace__", Jsons_IsWhitespace);
JSONS_ROW(112, rc4, "vsl_Script___jsons_rc4__", Jsons_Rc4);
JSONS_ROW(113, clone, "vsl_Script_jsons_clone", Jsons_Clone);
JSONS_ROW(114, struct5, "vsl_Script____struct___5", Jsons_CloneStructLiteral);
JSONS_ROW(115, decode, "vsl_Script_jsons_decode", Jsons_Decode);
JSONS_ROW(116, state6, "vsl_Script____struct___6", Jsons_DecodeStateLiteral);
JSONS_ROW(117, decode_safe, "vsl_Script_jsons_decode_safe", Jsons_DecodeSafe);
JSONS_ROW(118, state7, "vsl_Script____struct___7", Jsons_DecodeSafeStateLiteral);
JSONS_ROW(119, decrypt_entry, "vsl_Script_jsons_decrypt", Jsons_DecryptEntry);
JSONS_ROW(120, default_decipher, "vsl_Script_anon__1736", Jsons_DefaultDecipher);
JSONS_ROW(121, decrypt_safe_entry, "vsl_Script_jsons_decrypt_safe", Jsons_DecryptSafeEntry);
JSONS_ROW(122, default_decipher_safe, "vsl_Script_anon__1787", Jsons_DefaultDecipherSafe);
JSONS_ROW(123, encode, "vsl_Script_jsons_encode", Jsons_Encode);
JSONS_ROW(124, encrypt_entry, "vsl_Script_jsons_encrypt", Jsons_EncryptEntry);
JSONS_ROW(125, default_cipher, "vsl_Script_anon__1638", Jsons_DefaultCipher);
JSONS_ROW(126, load, "vsl_Script_jsons_load", Jsons_Load);
JSONS_ROW(127, load_safe, "vsl_Script_jsons_load_safe", Jsons_LoadSafe);
JSONS_ROW(128, load_encrypted, "vsl_Script_jsons_load_encrypted", Jsons_LoadEncrypted);
JSONS_ROW(129, load_decipher, "vsl_Script_anon__1709", Jsons_LoadDecipher);
JSONS_ROW(130, load_encrypted_safe, "vsl_Script_jsons_load_encrypted_safe",
          Jsons_LoadEncryptedSafe);
JSONS_ROW(131, load_decipher_safe, "vsl_Script_anon__17510", Jsons_LoadDecipherSafe);
JSONS_ROW(134, save, "vsl_Script_jsons_save", Jsons_Save);
JSONS_ROW(135, save_encrypted, "vsl_Script_jsons_save_encrypted", Jsons_SaveEncrypted);
JSONS_ROW(136, save_cipher, "vsl_Script_anon__19411", Jsons_SaveCipher);
}  // namespace jsons_self

#undef JSONS_ROW

namespace {

using namespace jsons_self;

const JsonsRow kRows[] = {
    {15, &init_parse_exception_row},  {16, &parse_exception_to_string_row},
    {17, &parse_exception_row},       {18, &init_type_exception_row},
    {19, &type_exception_to_string_row}, {20, &type_exception_row},
    {22, &init_json_struct_row},      {23, &json_struct_get_row},
    {24, &json_struct_set_row},       {25, &json_struct_keys_row},
    {26, &json_struct_size_row},      {27, &json_struct_row},
    {28, &init_config_row},           {99, &decode_array_row},
    {100, &decode_bool_row},          {101, &decode_real_row},
    {102, &decode_seek_row},          {103, &decode_string_row},
    {104, &decode_struct_row},        {105, &struct4_row},
    {106, &decode_subcontent_row},    {107, &decode_undefined_row},
    {108, &decrypt_row},              {109, &encrypt_row},
    {110, &hex_to_decimal_row},       {111, &is_whitespace_row},
    {112, &rc4_row},                  {113, &clone_row},
    {114, &struct5_row},              {115, &decode_row},
    {116, &state6_row},               {117, &decode_safe_row},
    {118, &state7_row},               {119, &decrypt_entry_row},
    {120, &default_decipher_row},     {121, &decrypt_safe_entry_row},
    {122, &default_decipher_safe_row}, {123, &encode_row},
    {124, &encrypt_entry_row},        {125, &default_cipher_row},
    {126, &load_row},                 {127, &load_safe_row},
    {128, &load_encrypted_row},       {129, &load_decipher_row},
    {130, &load_encrypted_safe_row},  {131, &load_decipher_safe_row},
    {134, &save_row},                 {135, &save_encrypted_row},
    {136, &save_cipher_row},
};

RValue g_undefined = {{.i64 = 0}, 0, KIND_UNDEFINED};

}  // namespace

const JsonsRow* Jsons_Rows() { return kRows; }
int32_t Jsons_RowCount() { return int32_t(sizeof kRows / sizeof kRows[0]); }
VSLFunctionRecord** Jsons_FunctionRecords() { return g_records; }

RValue& Jsons_Call(const VSLFunctionRecord& function, CInstance* self, RValue& result,
                   std::initializer_list<const RValue*> args) {
  RValue* pointers[8];
  int32_t argc = 0;
  for (const RValue* arg : args) pointers[argc++] = const_cast<RValue*>(arg);
  const int32_t index = function.index;
  if (index >= 0 && index < g_BuiltinFunctionCount) {
    return VM_CallBuiltin(self, self, result, argc, index, pointers);
  }
  RValue callee;
  RValue_SetReal(&callee, index);
  RValue_Free(&result);
  return VM_CallMethodValue(self, self, result, argc, callee, pointers);
}

const RValue* Jsons_Arg(int32_t argc, RValue** args, int32_t i) {
  return i < argc && args != nullptr ? args[i] : &g_undefined;
}

KKObjectBase* Jsons_Object(const RValue* value) {
  if (RValue_Kind(value) != KIND_OBJECT || value->obj == nullptr) {
    VM_ReportError("trying to read a member of a value that is not a struct");
    return nullptr;
  }
  return value->obj;
}

const RValue* Jsons_Read(const RValue* object, int32_t id) {
  KKObjectBase* target = Jsons_Object(object);
  return target != nullptr ? target->GetMemberSlot(id) : &g_undefined;
}

void Jsons_Write(KKObjectBase* object, int32_t id, const RValue* value) {
  RValue* slot = object->GetMemberSlotForWrite(id);
  GCOwner_Push(object);
  RValue_Copy(slot, value);
  GCOwner_Pop(1);
}

void Jsons_SetElement(RValue* array, int32_t index, const RValue* value) {
  RValue* item = RValue_GetWritableElement(array, index);
  if (item == nullptr) return;
  GCOwner_Push(array->arr);
  RValue_Copy(item, value);
  GCOwner_Pop(1);
}

const char* Jsons_TextOf(const RValue* value) {
  return RValue_Kind(value) == KIND_STRING && value->str != nullptr && value->str->text != nullptr
             ? value->str->text
             : "";
}

bool Jsons_IsText(const RValue* value, const char* text) {
  return RValue_Kind(value) == KIND_STRING && std::strcmp(Jsons_TextOf(value), text) == 0;
}

bool Jsons_Equal(const RValue* a, const RValue* b) {
  return RValue_Compare(a, b, Math_GetEpsilon(), false) == 0;
}

KKObjectBase* Jsons_StoreStaticMethod(const VSLFunctionRecord& self_record, int32_t id,
                                      CompiledScriptFunction function) {
  KKObjectBase* statics = Script_GetStaticObject(self_record.index);
  if (statics == nullptr) return nullptr;
  Local method;
  RValue_SetMethod(&method.value, function, nullptr);
  Jsons_Write(statics, id, &method.value);
  return statics;
}

void Jsons_ThrowParse(CInstance* self, const RValue* position, const char* description) {
  Local constructor, text, exception;
  RValue_SetReal(&constructor.value, jsons_fn::parse_exception.index);
  RValue_SetString(&text.value, description);
  Jsons_Call(jsons_fn::new_object, self, exception.value,
             {&constructor.value, position, &text.value});
  JS_ThrowValue(&exception.value);
}

void Jsons_ArgumentCountError(CInstance* self, const char* head, int32_t argc) {
  Local count, digits, start, joined, message, stop, flag, ignored;
  RValue_SetReal(&count.value, argc);
  Jsons_Call(jsons_fn::string, self, digits.value, {&count.value});
  RValue_SetString(&start.value, head);
  RValue_SetString(&stop.value, ".");
  RValue_Add_VV(&joined.value, &start.value, &digits.value);
  RValue_Add_VV(&message.value, &joined.value, &stop.value);
  RValue_SetBool(&flag.value, true);
  Jsons_Call(jsons_fn::show_error, self, ignored.value, {&message.value, &flag.value});
}

void Jsons_ThrowParseAt(CInstance* self, double position, const char* description) {
  Local at;
  RValue_SetReal(&at.value, position);
  Jsons_ThrowParse(self, &at.value, description);
}
