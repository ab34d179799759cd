// The library's rows and records for the game's link record, and the
// operations its compiled functions share.
#include "game/jsons/jsons_link.h"

#include <cstring>

#include "game/code_rows.h"
#include "game/jsons/jsons_functions.h"
#include "game/jsons/jsons_kit.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/value_compare.h"
#include "runner/core/foundation/value_ops.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/compiled_link.h"
#include "runner/core/script/method.h"
#include "runner/core/structs/js_errors.h"

namespace jsons_fn {
// Each record holds a name and starts at index 0. Jsons_Call reads the index at each call, so the
// index the game's list has given a record by then decides whether the call reaches a builtin or a
// method. The trailing underscores keep names such as this, bool, typeof, abs, log10 and floor
// apart from the language's keywords and the C library's functions.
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
    file_text_write_string{"file_text_write_string", 0}, frac{"frac", 0}, abs_{"abs", 0},
    log10_{"log10", 0}, floor_{"floor", 0}, power{"power", 0}, string_format{"string_format", 0},
    string_replace_all{"string_replace_all", 0};
}  // namespace jsons_fn

namespace {

using namespace jsons_fn;

// This array lists all 51 records declared above, once each and in the same order, and ends with
// the null that readers of Jsons_FunctionRecords walk to. A record added above but not here is
// never listed, so the two lists must change together.
VSLFunctionRecord* g_records[] = {
    &string, &typeof_, &new_object, &new_array, &this_, &array_length, &array_create,
    &variable_struct_get_names, &variable_struct_get, &variable_struct_set, &show_error,
    &parse_exception, &type_exception, &json_struct, &string_copy, &bool_, &string_length,
    &string_char_at, &string_pos, &real, &buffer_create, &buffer_write, &buffer_seek,
    &buffer_read, &buffer_delete, &buffer_peek, &buffer_tell, &buffer_get_size,
    &buffer_base64_encode, &buffer_base64_decode, &string_byte_length, &string_lower, &chr,
    &ord, &is_method, &script_execute, &instanceof, &file_text_open_read,
    &file_text_read_string, &file_text_eof, &file_text_readln, &file_text_close,
    &file_text_open_write, &file_text_write_string, &frac, &abs_, &log10_, &floor_, &power,
    &string_format, &string_replace_all, nullptr};

}  // namespace

// The library's rows: each line the row's id in the game's list
// (code_rows.def), which gives its entry number and name, its own record
// and its function.
#define JSONS_ROWS(X) \
  X(GlobalScript_JsonStructParseException, init_parse_exception, Jsons_InitParseException) \
  X(anon_JsonStructParseException_2560, parse_exception_to_string, Jsons_ParseExceptionToString) \
  X(JsonStructParseException, parse_exception, Jsons_ParseException) \
  X(GlobalScript_JsonStructTypeException, init_type_exception, Jsons_InitTypeException) \
  X(anon_JsonStructTypeException_871, type_exception_to_string, Jsons_TypeExceptionToString) \
  X(JsonStructTypeException, type_exception, Jsons_TypeException) \
  X(GlobalScript_JsonStructDataType, init_json_struct, Jsons_InitJsonStruct) \
  X(anon_JsonStruct_6332, json_struct_get, JsonStruct_Get) \
  X(anon_JsonStruct_7993, json_struct_set, JsonStruct_Set) \
  X(anon_JsonStruct_10624, json_struct_keys, JsonStruct_Keys) \
  X(anon_JsonStruct_13045, json_struct_size, JsonStruct_Size) \
  X(JsonStruct, json_struct, JsonStruct_Construct) \
  X(GlobalScript_JSONS_CONFIG, init_config, Jsons_InitConfig) \
  X(private_jsons_decode_array, decode_array, Jsons_DecodeArray) \
  X(private_jsons_decode_bool, decode_bool, Jsons_DecodeBool) \
  X(private_jsons_decode_real, decode_real, Jsons_DecodeReal) \
  X(private_jsons_decode_seek, decode_seek, Jsons_DecodeSeek) \
  X(private_jsons_decode_string, decode_string, Jsons_DecodeString) \
  X(private_jsons_decode_struct, decode_struct, Jsons_DecodeStruct) \
  X(struct4, struct4, Jsons_EmptyStructLiteral) \
  X(private_jsons_decode_subcontent, decode_subcontent, Jsons_DecodeSubcontent) \
  X(private_jsons_decode_undefined, decode_undefined, Jsons_DecodeUndefined) \
  X(private_jsons_decrypt, decrypt, Jsons_Decrypt) \
  X(private_jsons_encrypt, encrypt, Jsons_Encrypt) \
  X(private_jsons_hex_to_decimal, hex_to_decimal, Jsons_HexToDecimal) \
  X(private_jsons_is_whitespace, is_whitespace, Jsons_IsWhitespace) \
  X(private_jsons_rc4, rc4, Jsons_Rc4) \
  X(jsons_clone, clone, Jsons_Clone) \
  X(struct5, struct5, Jsons_CloneStructLiteral) \
  X(jsons_decode, decode, Jsons_Decode) \
  X(struct6, state6, Jsons_DecodeStateLiteral) \
  X(jsons_decode_safe, decode_safe, Jsons_DecodeSafe) \
  X(struct7, state7, Jsons_DecodeSafeStateLiteral) \
  X(jsons_decrypt, decrypt_entry, Jsons_DecryptEntry) \
  X(anon_1736, default_decipher, Jsons_DefaultDecipher) \
  X(jsons_decrypt_safe, decrypt_safe_entry, Jsons_DecryptSafeEntry) \
  X(anon_1787, default_decipher_safe, Jsons_DefaultDecipherSafe) \
  X(jsons_encode, encode, Jsons_Encode) \
  X(jsons_encrypt, encrypt_entry, Jsons_EncryptEntry) \
  X(anon_1638, default_cipher, Jsons_DefaultCipher) \
  X(jsons_load, load, Jsons_Load) \
  X(jsons_load_safe, load_safe, Jsons_LoadSafe) \
  X(jsons_load_encrypted, load_encrypted, Jsons_LoadEncrypted) \
  X(anon_1709, load_decipher, Jsons_LoadDecipher) \
  X(jsons_load_encrypted_safe, load_encrypted_safe, Jsons_LoadEncryptedSafe) \
  X(anon_17510, load_decipher_safe, Jsons_LoadDecipherSafe) \
  X(jsons_real_encoder_detailed, real_encoder_detailed, Jsons_RealEncoderDetailed) \
  X(jsons_real_encoder_string_format, real_encoder_string_format, \
    Jsons_RealEncoderStringFormat) \
  X(jsons_save, save, Jsons_Save) \
  X(jsons_save_encrypted, save_encrypted, Jsons_SaveEncrypted) \
  X(anon_19411, save_cipher, Jsons_SaveCipher)

// Each row's own record starts as 100000 + its entry number; the loader
// puts the script id there.
#define JSONS_ROW(id, record, function)                                   \
  VSLFunctionRecord record{kGameCodeRowNames[kRow_##id], 100000 + kRow_##id}; \
  const CompiledCodeRow record##_row{kGameCodeRowNames[kRow_##id], function, &record};

namespace jsons_self {
// Each row becomes a record, starting at 100000 plus its entry number, and a CompiledCodeRow named
// after it with _row added. The row for JsonStruct, for example, gives json_struct and
// json_struct_row, which pairs its name with JsonStruct_Construct. These names sit in jsons_self
// because parse_exception, type_exception and json_struct also name records in jsons_fn.
JSONS_ROWS(JSONS_ROW)
}  // namespace jsons_self

#undef JSONS_ROW

namespace {

using namespace jsons_self;

// Each row turns into an {entry, row} pair, with the row taken from jsons_self through the using
// directive above.
#define JSONS_ENTRY(id, record, function) {kRow_##id, &record##_row},
// The table keeps the order of JSONS_ROWS, so a row's place here follows its place in that macro.
const JsonsRow kRows[] = {JSONS_ROWS(JSONS_ENTRY)};
#undef JSONS_ENTRY

// Jsons_Arg and Jsons_Read hand out this file-level undefined value for missing arguments and
// unreadable structs. Because it lives for the whole run, the pointer they return never dangles.
// Callers get it as const and must not write through it.
RValue g_undefined = {{.i64 = 0}, 0, KIND_UNDEFINED};

}  // namespace

const JsonsRow* Jsons_Rows() { return kRows; }
// The count comes from the array's size at compile time: 51 for the rows listed.
int32_t Jsons_RowCount() { return int32_t(sizeof kRows / sizeof kRows[0]); }
VSLFunctionRecord** Jsons_FunctionRecords() { return g_records; }

// Up to eight argument pointers are gathered into a fixed array, so a call may pass at most eight
// arguments.
RValue& Jsons_Call(const VSLFunctionRecord& function, CInstance* self, RValue& result,
                   std::initializer_list<const RValue*> args) {
  RValue* pointers[8];
  int32_t argc = 0;
  // The VM entry points take RValue**, so the const of each argument pointer is cast away here.
  for (const RValue* arg : args) pointers[argc++] = const_cast<RValue*>(arg);
  const int32_t index = function.index;
  // An index inside the builtin table is a builtin call, with self passed as both self and other.
  // Any other index, including a negative one, takes the method path below.
  if (index >= 0 && index < g_BuiltinFunctionCount) {
    return VM_CallBuiltin(self, self, result, argc, index, pointers);
  }
  // Any other index goes in as a number value and is called as a method. The result is freed first
  // because VM_CallMethodValue writes into it; the builtin path above does not do this.
  RValue callee;
  RValue_SetReal(&callee, index);
  RValue_Free(&result);
  return VM_CallMethodValue(self, self, result, argc, callee, pointers);
}

const RValue* Jsons_Arg(int32_t argc, RValue** args, int32_t i) {
  // Position i is read only when it is below argc and args is present. With argc 1, for example,
  // position 1 gives the shared undefined value.
  return i < argc && args != nullptr ? args[i] : &g_undefined;
}

KKObjectBase* Jsons_Object(const RValue* value) {
  // A value that is not an object, or an object value with no object, reports the error. Since the
  // report can return, every caller must handle the null.
  if (RValue_Kind(value) != KIND_OBJECT || value->obj == nullptr) {
    VM_ReportError("trying to read a member of a value that is not a struct");
    return nullptr;
  }
  return value->obj;
}

const RValue* Jsons_Read(const RValue* object, int32_t id) {
  KKObjectBase* target = Jsons_Object(object);
  // After a failed Jsons_Object, reading yields undefined rather than a null pointer, so callers
  // can go on reading.
  return target != nullptr ? target->GetMemberSlot(id) : &g_undefined;
}

void Jsons_Write(KKObjectBase* object, int32_t id, const RValue* value) {
  // The object must not be null: it is dereferenced without a check. It stays pushed as the
  // collector's owner only for the copy, and Pop(1) matches that single push.
  RValue* slot = object->GetMemberSlotForWrite(id);
  GCOwner_Push(object);
  RValue_Copy(slot, value);
  GCOwner_Pop(1);
}

void Jsons_SetElement(RValue* array, int32_t index, const RValue* value) {
  RValue* item = RValue_GetWritableElement(array, index);
  // An index the runtime gives no writable element for is skipped without an error.
  if (item == nullptr) return;
  GCOwner_Push(array->arr);
  RValue_Copy(item, value);
  GCOwner_Pop(1);
}

const char* Jsons_TextOf(const RValue* value) {
  // The result is never null. It is "" for any value that is not a string or has no text, so
  // callers can pass it to strcmp or std::string without a check.
  return RValue_Kind(value) == KIND_STRING && value->str != nullptr && value->str->text != nullptr
             ? value->str->text
             : "";
}

bool Jsons_IsText(const RValue* value, const char* text) {
  // The kind check matters: Jsons_TextOf gives "" for undefined, so without it
  // Jsons_IsText(undefined, "") would be true.
  return RValue_Kind(value) == KIND_STRING && std::strcmp(Jsons_TextOf(value), text) == 0;
}

bool Jsons_Equal(const RValue* a, const RValue* b) {
  // Two values count as equal when RValue_Compare returns 0 under the runtime's math epsilon.
  return RValue_Compare(a, b, Math_GetEpsilon(), false) == 0;
}

KKObjectBase* Jsons_StoreStaticMethod(const VSLFunctionRecord& self_record, int32_t id,
                                      CompiledScriptFunction function) {
  // The static struct is looked up by the index in self_record, which is the row's own record from
  // jsons_self. When there is no struct, nothing is stored.
  KKObjectBase* statics = Script_GetStaticObject(self_record.index);
  if (statics == nullptr) return nullptr;
  Local method;
  // The method value has no bound self. Local frees it once Jsons_Write has copied it into the
  // struct.
  RValue_SetMethod(&method.value, function, nullptr);
  Jsons_Write(statics, id, &method.value);
  return statics;
}

void Jsons_ThrowParse(CInstance* self, const RValue* position, const char* description) {
  Local constructor, text, exception;
  RValue_SetReal(&constructor.value, jsons_fn::parse_exception.index);
  RValue_SetString(&text.value, description);
  // @@NewVSLObject@@ receives the constructor's index first, then the constructor's own arguments
  // (position, then description), and the struct it builds is what gets thrown.
  Jsons_Call(jsons_fn::new_object, self, exception.value,
             {&constructor.value, position, &text.value});
  JS_ThrowValue(&exception.value);
}

// The message is head, then string(argc), then a full stop. A head of "f: got " with argc 3 gives
// "f: got 3.". show_error is called with true as its second argument.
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
