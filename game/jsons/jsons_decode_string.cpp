// The decoder's strings: backslash escapes (with \' \v \a), \u escapes of
// four hexadecimal digits through chr, surrogates left unpaired, raw
// control characters kept. The pieces go through a grow buffer of the
// call's own, or straight into a native string for an entry point's text.
#include <cstring>
#include <string>

#include "game/jsons/jsons_decoder.h"
#include "game/jsons/jsons_functions.h"
#include "game/jsons/jsons_kit.h"
#include "game/jsons/jsons_text.h"
#include "game/jsons/jsons_work_buffer.h"
#include "runner/core/foundation/script_exception.h"
#include "runner/core/foundation/value_compare.h"
#include "runner/core/foundation/value_ops.h"
#include "runner/core/structs/js_errors.h"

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


// Where the pieces go: the call's own grow buffer, or, for the remembered
// text of an entry point, a native string. The buffer's only trace is its
// text up to the first zero byte (text writes stop at one), and its index is
// free again when the call ends, so the native string gives the same result.
class Pieces {
 public:
  Pieces(CInstance* self, bool native) : self_(self), buffer_(self), native_(native) {
    if (native_) return;
    const RValue size = Number(64), kind = Number(kBufferGrow), alignment = Number(1);
    Jsons_Call(jsons_fn::buffer_create, self, buffer_.index, {&size, &kind, &alignment});
  }

  void Add(const char* bytes, size_t size) {
    if (native_) {
      text_.append(bytes, size);
      return;
    }
    Local piece;
    RValue_SetString(&piece.value, std::string(bytes, size).c_str());
    Add(&piece.value);
  }

  void Add(const RValue* piece) {
    if (native_) {
      text_ += Jsons_TextOf(piece);
      return;
    }
    const RValue type = Number(kBufferText);
    Local ignored;
    Jsons_Call(jsons_fn::buffer_write, self_, ignored.value, {&buffer_.index, &type, piece});
  }

  // The text into result; the buffer is deleted.
  void Finish(CompiledCallScope& scope, RValue& result) {
    scope.SetLine(68);
    if (native_) {
      RValue_SetString(&result, text_.c_str());
      scope.SetLine(70);
      return;
    }
    const RValue start = Number(kSeekStart), zero = Number(0), type = Number(kBufferString);
    Local ignored;
    Jsons_Call(jsons_fn::buffer_seek, self_, ignored.value, {&buffer_.index, &start, &zero});
    scope.SetLine(69);
    Jsons_Call(jsons_fn::buffer_read, self_, result, {&buffer_.index, &type});
    scope.SetLine(70);
    buffer_.Delete();
  }

 private:
  CInstance* self_;
  JsonsWorkBuffer buffer_;
  std::string text_;
  bool native_;
};

// The \u escape at position i: the four characters after the u as one
// character. Whatever the conversion throws becomes a parse error at i.
void WriteUnicodeEscape(CInstance* self, CInstance* other, const RValue* text, const RValue* i,
                        Pieces* pieces) {
  Local digits, code, piece, thrown;
  bool failed = false;
  try {
    Local first;
    RValue_Add_VI(&first.value, i, 1);
    JsonsText_Copy(self, text, &first.value, 4, &digits.value);
    RValue* pointer = &digits.value;
    Jsons_HexToDecimal(self, other, code.value, 1, &pointer);
    Jsons_Call(jsons_fn::chr, self, piece.value, {&code.value});
    pieces->Add(&piece.value);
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
  const bool native = RValue_Kind(state) == KIND_OBJECT && state->obj != nullptr &&
                      JsonsText_IsRemembered(JsonsState_Text(state));
  Pieces pieces(self, native);
  JsonsStateText text(JsonsState_Text(state));
  Local length, i;
  scope.SetLine(5);
  JsonsText_Length(self, &text.value, &length.value);
  bool done = false;
  bool escaping = false;
  scope.SetLine(9);
  RValue_Add_VI(&i.value, JsonsState_Pos(state), 1);
  while (!done && Jsons_LessOrEqual(&i.value, &length.value)) {
    Local c;
    scope.SetLine(10);
    int32_t size = 0;
    const char* ch = JsonsText_CharBytes(&text.value, &i.value, &size);
    if (ch == nullptr) {
      JsonsText_CharAt(self, &text.value, &i.value, &c.value);
      ch = Jsons_TextOf(&c.value);
      size = int32_t(std::strlen(ch));
    }
    // The script `==` against one character: the same bytes.
    const auto is = [&](const char* one) {
      return std::strlen(one) == size_t(size) && std::memcmp(ch, one, size_t(size)) == 0;
    };
    if (escaping) {
      scope.SetLine(12);
      const Escape* escape = nullptr;
      for (const Escape& row : kEscapes) {
        if (is(row.after)) {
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
        pieces.Add(escape->piece, std::strlen(escape->piece));
      } else {
        Local left;
        RValue_Sub_VV(&left.value, &length.value, &i.value);
        const RValue five = Number(5);
        if (RValue_Compare(&left.value, &five, Math_GetEpsilon(), false) == -1) {
          scope.SetLine(27);
          Jsons_ThrowParse(self, &i.value, "Invalid \\uxxxx string escape sequence");
        }
        scope.SetLine(30);
        WriteUnicodeEscape(self, other, &text.value, &i.value, &pieces);
        scope.SetLine(34);
        RValue_AddAssignInt(&i.value, 4);
      }
      scope.SetLine(51);
      escaping = false;
    } else if (is("\"")) {
      scope.SetLine(54);
      done = true;
    } else if (is("\\")) {
      scope.SetLine(55);
      escaping = true;
    } else {
      scope.SetLine(56);
      pieces.Add(ch, size_t(size));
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
  pieces.Finish(scope, result);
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
