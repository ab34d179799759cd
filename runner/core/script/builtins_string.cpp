// The text builtins: each reads its arguments (texts with the string
// getter, positions and counts as int32) and applies the text rules of
// string_functions.h.
#include "runner/core/script/builtins_string.h"

#include <cstring>

#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/string_functions.h"

namespace {

// Plain C text from the string getter. Its length is found by the terminator, so text after an
// embedded NUL is not seen.
const char* Text(RValue* args, int32_t i) { return Arg_GetString(args, i); }

// A string argument with its record's length as the bound; any other value
// by its text.
TextRef Long(const RValue* args, int32_t i) {
  const RValue* v = &args[i];
  // A string value with a record and text keeps its stored length, so bytes after an embedded NUL
  // still count. Other kinds, and strings without a record, go through the getter and Text_Ref.
  if (RValue_Kind(v) == KIND_STRING && v->str != nullptr && v->str->text != nullptr) {
    return {v->str->text, v->str->length};
  }
  return Text_Ref(Arg_GetString(args, i));
}
int32_t Int(RValue* args, int32_t i) { return Arg_GetInt32(args, i); }

}  // namespace

// The pointer is read as an argument array of one: only text[0] is used. The position goes to
// String_ByteOf as given.
double String_ByteAt(const RValue* text, int32_t position) {
  return String_ByteOf(Long(text, 0), position);
}

void F_StringFormat(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // A string first argument is returned as a copy without formatting. Any other value is read as a
  // number and passed with arguments 1 and 2 to String_Format.
  if (RValue_Kind(&args[0]) == KIND_STRING) {
    RValue_Copy(&result, &args[0]);
    return;
  }
  double x = Arg_GetReal(args, 0);
  int32_t total = Int(args, 1);
  String_Format(&result, x, total, Int(args, 2));
}

void F_Chr(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  String_Chr(&result, Int(args, 0));
}

void F_AnsiChar(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Only the low 8 bits of the code are kept, so 321 becomes 65. A code whose low byte is 0 gives
  // an empty string, since the NUL ends the text.
  char text[2] = {char(Int(args, 0) & 0xFF), '\0'};
  RValue_SetString(&result, text);
}

void F_Ord(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  TextRef text = Long(args, 0);
  // An empty text gives 0 without calling String_OrdAt; otherwise the result is the character at
  // position 1, the first.
  RValue_SetReal(&result, *text.text == '\0' ? 0 : String_OrdAt(text, 1));
}

void F_StringLength(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, String_Length(Long(args, 0)));
}

void F_StringPos(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The searched-for text comes first and the text searched in second, which is why only argument
  // 1 keeps its record length.
  const char* sub = Text(args, 0);
  RValue_SetReal(&result, String_Pos(sub, Long(args, 1)));
}

void F_StringPosExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* sub = Text(args, 0);
  TextRef s = Long(args, 1);
  RValue_SetReal(&result, String_PosExt(sub, s, Int(args, 2)));
}

void F_StringLastPos(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* sub = Text(args, 0);
  RValue_SetReal(&result, String_LastPos(sub, Long(args, 1)));
}

void F_StringLastPosExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* sub = Text(args, 0);
  TextRef s = Long(args, 1);
  RValue_SetReal(&result, String_LastPosExt(sub, s, Int(args, 2)));
}

void F_StringCopy(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  TextRef s = Long(args, 0);
  int32_t pos = Int(args, 1);
  String_Copy(&result, s, pos, Int(args, 2));
}

void F_StringCharAt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  TextRef s = Long(args, 0);
  // A single character is taken as a copy of length 1 from the given position.
  String_Copy(&result, s, Int(args, 1), 1);
}

void F_StringOrdAt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  TextRef s = Long(args, 0);
  RValue_SetReal(&result, String_OrdAt(s, Int(args, 1)));
}

void F_StringByteLength(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Counts bytes up to the first NUL of the getter's text, while string_length uses the record
  // length through Long.
  RValue_SetReal(&result, double(std::strlen(Text(args, 0))));
}

void F_StringByteAt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  TextRef s = Long(args, 0);
  RValue_SetReal(&result, String_ByteOf(s, Int(args, 1)));
}

// The result starts as a copy of the text and is changed in place. Positions are 1-based, so
// position 1 sets byte 0. For "abc", position 4 gives index 3, which equals the length, so the
// error is reported and the copy is left unchanged. Widening to int64 keeps the subtraction of 1
// from overflowing.
void F_StringSetByteAt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* s = Text(args, 0);
  int64_t index = int64_t(Int(args, 1)) - 1;
  int32_t byte = Int(args, 2);
  auto length = int64_t(std::strlen(s));
  RValue_SetString(&result, s);
  if (index < 0 || index >= length) {
    VM_ReportError("string_set_byte_at : index beyond end of string");
    return;
  }
  // Only the low 8 bits of the byte argument are written.
  result.str->text[index] = char(byte & 0xFF);
}

void F_StringDelete(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  TextRef s = Long(args, 0);
  int32_t pos = Int(args, 1);
  String_Delete(&result, s, pos, Int(args, 2));
}

void F_StringInsert(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* sub = Text(args, 0);
  TextRef s = Long(args, 1);
  String_Insert(&result, sub, s, Int(args, 2));
}

void F_StringLower(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  String_ChangeCase(&result, Text(args, 0), false);
}

void F_StringUpper(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  String_ChangeCase(&result, Text(args, 0), true);
}

void F_StringRepeat(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* s = Text(args, 0);
  String_Repeat(&result, s, Int(args, 1));
}

void F_StringLetters(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The two String_Filter flags choose the character classes kept; string_letters_digits sets
  // both.
  String_Filter(&result, Text(args, 0), true, false);
}

void F_StringDigits(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  String_Filter(&result, Text(args, 0), false, true);
}

void F_StringLettersDigits(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  String_Filter(&result, Text(args, 0), true, true);
}

void F_StringReplace(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  TextRef s = Long(args, 0);
  const char* sub = Text(args, 1);
  // string_replace and string_replace_all differ only in this last flag: false here, true in
  // F_StringReplaceAll.
  String_Replace(&result, s, sub, Text(args, 2), false);
}

void F_StringReplaceAll(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  TextRef s = Long(args, 0);
  const char* sub = Text(args, 1);
  String_Replace(&result, s, sub, Text(args, 2), true);
}

void F_StringCount(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* sub = Text(args, 0);
  RValue_SetReal(&result, String_Count(sub, Long(args, 1)));
}

void F_StringHashToNewline(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // String values go straight to the conversion, with no intermediate text.
  if (RValue_Kind(&args[0]) == KIND_STRING) {
    String_HashToNewline(&result, Text(args, 0));
    return;
  }
  // Any other value is first turned into its text.
  struct Made {
    GrowingText text{};
    ~Made() { CodeMain_Free(text.base); }
  } made;
  RValue_AppendText(&made.text, &args[0]);
  String_HashToNewline(&result, made.text.base != nullptr ? made.text.base : "");
}
