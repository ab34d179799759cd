// The text builtins, registered by the math family's registrar, and the
// typed entry that compiled code calls for string_byte_at.
#pragma once

#include <cstdint>

#include "runner/core/foundation/function_types.h"

// Only declared here, since the declarations use it only by pointer and reference.
struct RValue;

// string_byte_at of the value's text.
double String_ByteAt(const RValue* text, int32_t position);

// Every builtin here has the same signature: a result reference, self and other instances, the
// argument count and the argument array. The text builtins use only the result and the arguments.
void F_StringFormat(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_Chr(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// Keeps only the low 8 bits of its code, so a code whose low byte is 0 gives an empty string.
void F_AnsiChar(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// Returns 0 for an empty text, otherwise the code of the first character.
void F_Ord(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// For string arguments the length comes from the string record; F_StringByteLength instead stops
// at the first NUL.
void F_StringLength(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_StringPos(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_StringPosExt(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_StringLastPos(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                     RValue* args);
void F_StringLastPosExt(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                        RValue* args);
void F_StringCopy(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// The same as F_StringCopy with a length of 1.
void F_StringCharAt(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_StringOrdAt(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_StringByteLength(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                        RValue* args);
void F_StringByteAt(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// Returns a changed copy of the text. A position outside 1 to the length reports an error and
// returns the unchanged copy.
void F_StringSetByteAt(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                       RValue* args);
void F_StringDelete(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_StringInsert(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_StringLower(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_StringUpper(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_StringRepeat(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_StringLetters(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_StringDigits(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_StringLettersDigits(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                           RValue* args);
// F_StringReplace and F_StringReplaceAll differ only in the flag they pass to String_Replace.
void F_StringReplace(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_StringReplaceAll(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                        RValue* args);
void F_StringCount(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// Values that are not strings are first turned into their text.
void F_StringHashToNewline(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                           RValue* args);
