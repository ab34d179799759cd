// The few operations the library's compiled functions are written with:
// runtime functions called by index through the records the link record
// resolves, arguments, struct members by id, the script `==`, and the
// throw of a parse exception.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "runner/core/foundation/compiled_call.h"
#include "runner/core/foundation/function_types.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/compiled_link.h"

class CInstance;
class KKObjectBase;

// The library's built-in key: obfuscation only, never logged.
inline constexpr char kJsonsDefaultKey[] = "plumQuartzVelvetBox";

// A local of compiled code: undefined at entry, released on every exit.
using Local = ValueGuard;

// The records of the runtime functions the library calls (jsons_link.cpp).
namespace jsons_fn {
extern VSLFunctionRecord string, typeof_, new_object, new_array, this_, array_length, array_create,
    variable_struct_get_names, variable_struct_get, variable_struct_set, show_error,
    parse_exception, type_exception, json_struct, string_copy, bool_, string_length,
    string_char_at, string_pos, real, buffer_create, buffer_write, buffer_seek, buffer_read,
    buffer_delete, buffer_peek, buffer_tell, buffer_get_size, buffer_base64_encode,
    buffer_base64_decode, string_byte_length, string_lower, chr, ord, is_method, script_execute,
    instanceof, file_text_open_read, file_text_read_string, file_text_eof, file_text_readln,
    file_text_close, file_text_open_write, file_text_write_string, frac, abs_, log10_, floor_,
    power, string_format, string_replace_all;
}  // namespace jsons_fn

// Calls the function the record names (a builtin row or a script id) with
// the arguments; a record that resolved to nothing is a runtime error.
RValue& Jsons_Call(const VSLFunctionRecord& function, CInstance* self, RValue& result,
                   std::initializer_list<const RValue*> args);
// Argument i, or the shared undefined value when it was not passed.
const RValue* Jsons_Arg(int32_t argc, RValue** args, int32_t i);

// Self as a struct value, for member reads through Jsons_Read.
inline RValue Jsons_SelfValue(CInstance* self) {
  RValue value;
  value.obj = JS_SelfObject(self);
  value.flags = 0;
  value.kind = KIND_OBJECT;
  return value;
}

// The struct a value holds; any other value is a runtime error.
KKObjectBase* Jsons_Object(const RValue* value);
// Member read (own, then prototype) and write (own, through the barrier).
const RValue* Jsons_Read(const RValue* object, int32_t id);
void Jsons_Write(KKObjectBase* object, int32_t id, const RValue* value);

// a[i] = x of compiled code: the writable item (the array copied when
// shared with another owner, grown to reach i), filled through the barrier
// with the array as owner.
void Jsons_SetElement(RValue* array, int32_t index, const RValue* value);

// The script `==` of a one-character string against a text: exact bytes.
bool Jsons_IsText(const RValue* value, const char* text);
// The text of a string value; "" for any other value.
const char* Jsons_TextOf(const RValue* value);

// The script `==` of compiled code.
bool Jsons_Equal(const RValue* a, const RValue* b);

// Stores an unbound method value of the compiled function as member `id`
// of the static struct (made on first use) of the function whose own
// record is `self_record`; returns that static struct.
KKObjectBase* Jsons_StoreStaticMethod(const VSLFunctionRecord& self_record, int32_t id,
                                      CompiledScriptFunction function);

// The entry points' count check: show_error (abort flag set) of the head,
// the count as `string` writes it and "."; returns only while errors are
// suppressed.
void Jsons_ArgumentCountError(CInstance* self, const char* head, int32_t argc);

// Makes a JsonStructParseException of (position, description) and throws it.
[[noreturn]] void Jsons_ThrowParse(CInstance* self, const RValue* position,
                                   const char* description);
