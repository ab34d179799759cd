// The decoder's strings: backslash escapes (with \' \v \a), \u escapes of
// four hexadecimal digits through chr, surrogates left unpaired, raw
// control characters kept. The pieces go through a grow buffer of the
// call's own.
#include <cstring>

#include "game/jsons/jsons_decoder.h"
#include "game/jsons/jsons_functions.h"
#include "game/jsons/jsons_kit.h"
#include "game/jsons/jsons_text.h"
#include "game/jsons/jsons_work_buffer.h"
#include "runner/foundation/script_exception.h"
#include "runner/foundation/value_compare.h"
#include "runner/foundation/value_ops.h"
#include "runner/structs/js_errors.h"

namespace {

constexpr double kBufferGrow = 1;
constexpr double kBufferText = 13;
constexpr double kBufferString = 11;
constexpr double kSeekStart = 0;

struct Escape {
  const char* after;  // the character after the backslash
  const char* piece;  // null: the \u escape
  int32_t line;
};

const Escape kEscapes[] = {
    {"\"", "\"", 14}, {"'", "'", 14},  {"\\", "\\", 14}, {"/", "/", 14},
    {"n", "\n", 17},  {"r", "\r", 20}, {"t", "\t", 23},  {"u", nullptr, 26},
    {"b", "\b", 37},  {"f", "\f", 40}, {"v", "\v", 43},  {"a", "\a", 46},
};

RValue Number(double x) {
  RValue value;
  RValue_SetReal(&value, x);
  return value;
}


void Write(CInstance* self, const RValue* buffer, const RValue* piece) {
  const RValue type = Number(kBufferText);
  Local ignored;
  Jsons_Call(jsons_fn::buffer_write, self, ignored.value, {buffer, &type, piece});
}

// The \u escape at position i: the four characters after the u as one
// character. Whatever the conversion throws becomes a parse error at i.
void WriteUnicodeEscape(CInstance* self, CInstance* other, const RValue* text, const RValue* i,
                        const RValue* buffer) {
  Local digits, code, piece, thrown;
  bool failed = false;
  try {
    Local first;
    RValue_Add_VI(&first.value, i, 1);
    JsonsText_Copy(self, text, &first.value, 4, &digits.value);
    RValue* pointer = &digits.value;
    Jsons_HexToDecimal(self, other, code.value, 1, &pointer);
    Jsons_Call(jsons_fn::chr, self, piece.value, {&code.value});
    Write(self, buffer, &piece.value);
  } catch (KKVSLException& error) {
    Jsons_Call(jsons_fn::string, self, thrown.value, {&error.value});
    RValue_Free(&error.value);
    failed = true;
  }
  if (!failed) return;
  Local head, middle, tail, message;
  RValue_SetString(&head.value, "Invalid hex ");
  RValue_SetString(&tail.value, " in \\uxxxx string escape sequence");
  RValue_Add_VV(&middle.value, &head.value, &thrown.value);
  RValue_Add_VV(&message.value, &middle.value, &tail.value);
  Jsons_ThrowParse(self, i, Jsons_TextOf(&message.value));
}

}  // namespace

RValue& Jsons_DecodeString(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                           RValue** args) {
  CompiledCallScope scope("vsl_Script___jsons_decode_string__", self, 4);
  RValue_Free(&result);
  const RValue* state = Jsons_Arg(argc, args, 0);
  JsonsWorkBuffer buffer(self);
  {
    const RValue size = Number(64), kind = Number(kBufferGrow), alignment = Number(1);
    Jsons_Call(jsons_fn::buffer_create, self, buffer.index, {&size, &kind, &alignment});
  }
  Local text, length, i;
  RValue_Copy(&text.value, JsonsState_Text(state));
  scope.SetLine(5);
  JsonsText_Length(self, &text.value, &length.value);
  bool done = false;
  bool escaping = false;
  scope.SetLine(9);
  RValue_Add_VI(&i.value, JsonsState_Pos(state), 1);
  while (!done && Jsons_LessOrEqual(&i.value, &length.value)) {
    Local c;
    scope.SetLine(10);
    JsonsText_CharAt(self, &text.value, &i.value, &c.value);
    if (escaping) {
      scope.SetLine(12);
      const Escape* escape = nullptr;
      for (const Escape& row : kEscapes) {
        if (Jsons_IsText(&c.value, row.after)) {
          escape = &row;
          break;
        }
      }
      if (escape == nullptr) {
        scope.SetLine(49);
        Jsons_ThrowParse(self, &i.value, "Invalid string escape sequence");
      }
      scope.SetLine(escape->line);
      if (escape->piece != nullptr) {
        Local piece;
        RValue_SetString(&piece.value, escape->piece);
        Write(self, &buffer.index, &piece.value);
      } else {
        Local left;
        RValue_Sub_VV(&left.value, &length.value, &i.value);
        const RValue five = Number(5);
        if (RValue_Compare(&left.value, &five, Math_GetEpsilon(), false) == -1) {
          scope.SetLine(27);
          Jsons_ThrowParse(self, &i.value, "Invalid \\uxxxx string escape sequence");
        }
        scope.SetLine(30);
        WriteUnicodeEscape(self, other, &text.value, &i.value, &buffer.index);
        scope.SetLine(34);
        RValue_AddAssignInt(&i.value, 4);
      }
      scope.SetLine(51);
      escaping = false;
    } else if (Jsons_IsText(&c.value, "\"")) {
      scope.SetLine(54);
      done = true;
    } else if (Jsons_IsText(&c.value, "\\")) {
      scope.SetLine(55);
      escaping = true;
    } else {
      scope.SetLine(56);
      Write(self, &buffer.index, &c.value);
    }
    scope.SetLine(9);
    RValue_AddAssignInt(&i.value, 1);
  }
  scope.SetLine(61);
  const RValue one = Number(1);
  RValue_SubAssign(&i.value, &one);
  scope.SetLine(62);
  JsonsState_SetPos(state, &i.value);
  if (!done) {
    scope.SetLine(65);
    Jsons_ThrowParse(self, JsonsState_Pos(state), "Expected \"");
  }
  scope.SetLine(68);
  {
    const RValue start = Number(kSeekStart), zero = Number(0), type = Number(kBufferString);
    Local ignored;
    Jsons_Call(jsons_fn::buffer_seek, self, ignored.value, {&buffer.index, &start, &zero});
    scope.SetLine(69);
    Jsons_Call(jsons_fn::buffer_read, self, result, {&buffer.index, &type});
  }
  scope.SetLine(70);
  buffer.Delete();
  scope.SetLine(71);
  return result;
}

RValue& Jsons_HexToDecimal(CInstance* self, CInstance*, RValue& result, int32_t argc,
                           RValue** args) {
  CompiledCallScope scope("vsl_Script___jsons_hex_to_decimal__", self, 6);
  RValue_Free(&result);
  const RValue* text = Jsons_Arg(argc, args, 0);
  Local lowered, digits, length;
  Jsons_Call(jsons_fn::string_lower, self, lowered.value, {text});
  scope.SetLine(7);
  RValue_SetString(&digits.value, "0123456789abcdef");
  scope.SetLine(11);
  Jsons_Call(jsons_fn::string_length, self, length.value, {&lowered.value});
  scope.SetLine(12);
  double n = 0;
  RValue k = Number(1);
  for (; (scope.SetLine(13), Jsons_LessOrEqual(&k, &length.value)); k.real += 1) {
    Local ch, found;
    scope.SetLine(14);
    Jsons_Call(jsons_fn::string_char_at, self, ch.value, {&lowered.value, &k});
    Jsons_Call(jsons_fn::string_pos, self, found.value, {&ch.value, &digits.value});
    const double d = RValue_ToReal(&found.value) - 1;
    scope.SetLine(15);
    if (d < 0) {
      scope.SetLine(21);
      JS_ThrowValue(text);
    }
    scope.SetLine(16);
    n = n * 16 + d;
  }
  scope.SetLine(24);
  RValue_SetReal(&result, n);
  return result;
}
