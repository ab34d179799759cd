// The decoder's driver: the whitespace test, the seek to the next
// significant character, and the dispatch of a value by its first
// character. Positions count characters from 1; the parse state's `pos` is
// the last character consumed.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "game/jsons/jsons_decoder.h"
#include "game/jsons/jsons_functions.h"
#include "game/jsons/jsons_ids.h"
#include "game/jsons/jsons_kit.h"
#include "game/jsons/jsons_text.h"
#include "runner/core/foundation/value_compare.h"
#include "runner/core/foundation/value_ops.h"

namespace {

// Code points of the whitespace set, in the order they are tested.
constexpr int32_t kWhitespace[] = {9,    10,   11,   12,   13,   32,   133,  160,  5760,
                                   6158, 8192, 8193, 8194, 8195, 8196, 8197, 8198, 8199,
                                   8200, 8201, 8202, 8232, 8233, 8239, 8287, 12288};

// Each level of an object or array is two native frames and more; text from
// outside (a save file) must not be able to exhaust the stack.
constexpr int32_t kMaxDepth = 512;
// Current object and array nesting of the decode in progress, raised and lowered by DepthScope.
int32_t g_depth = 0;

// Holds one nesting level for its lifetime. When 512 levels are already held it reports the error
// before incrementing, so the counter is not raised for a level that was refused.
class DepthScope {
 public:
  DepthScope(CInstance* self, const RValue* position) {
    if (g_depth >= kMaxDepth) Jsons_ThrowParse(self, position, "Nesting too deep");
    ++g_depth;
  }
  ~DepthScope() { --g_depth; }
  DepthScope(const DepthScope&) = delete;
  DepthScope& operator=(const DepthScope&) = delete;
};

}  // namespace

// Levels still free before DepthScope refuses another.
int32_t JsonsDecode_DepthLeft() { return kMaxDepth - g_depth; }

// Space and codes 9-13 (tab through carriage return): the same ASCII members as the start of
// kWhitespace, so the fast paths agree with Jsons_IsWhitespace for bytes below 0x80.
bool Jsons_IsAsciiWhitespace(char c) { return c == ' ' || (c >= 9 && c <= 13); }

const RValue* JsonsState_Text(const RValue* state) { return Jsons_Read(state, jsons_id::kStr); }
const RValue* JsonsState_Pos(const RValue* state) { return Jsons_Read(state, jsons_id::kPos); }

void JsonsState_SetPos(const RValue* state, const RValue* position) {
  Jsons_Write(Jsons_Object(state), jsons_id::kPos, position);
}

// For two numbers the test is a - b <= epsilon, so a slightly larger a still counts as equal.
// Infinities of the same sign subtract to NaN and are treated as equal: +inf against +inf gives d
// = 0, which is true. Other kinds go through RValue_Compare, where -1 or 0 means less or equal.
bool Jsons_LessOrEqual(const RValue* a, const RValue* b) {
  if (RValue_Kind(a) == KIND_NUMBER && RValue_Kind(b) == KIND_NUMBER) {
    // The comparison's own rule for two numbers, without its dispatch.
    double d = a->real - b->real;
    if (std::isnan(d) && std::isinf(a->real) && std::isinf(b->real)) d = 0.0;
    return d <= Math_GetEpsilon();
  }
  const int32_t order = RValue_Compare(a, b, Math_GetEpsilon(), false);
  return order == -1 || order == 0;
}

// Takes ord of the character and scans the code-point list in order; the result is real 1 on a
// match and real 0 otherwise.
RValue& Jsons_IsWhitespace(CInstance* self, CInstance*, RValue& result, int32_t argc,
                           RValue** args) {
  CompiledCallScope scope("vsl_Script___jsons_is_whitespace__", self, 5);
  RValue_Free(&result);
  Local code;
  Jsons_Call(jsons_fn::ord, self, code.value, {Jsons_Arg(argc, args, 0)});
  for (int32_t member : kWhitespace) {
    RValue candidate;
    RValue_SetReal(&candidate, member);
    if (Jsons_Equal(&code.value, &candidate)) {
      scope.SetLine(32);
      RValue_SetReal(&result, 1);
      return result;
    }
  }
  scope.SetLine(34);
  RValue_SetReal(&result, 0);
  return result;
}

JsonsSeekChar::JsonsSeekChar() { RValue_SetUndefined(&held_); }
JsonsSeekChar::~JsonsSeekChar() { RValue_Free(&held_); }

// A match needs the same text and a valid source: either the ASCII byte read in place or a held
// value that is a string.
bool JsonsSeekChar::Is(const char* one) const {
  return std::strcmp(text_, one) == 0 && (text_ == ascii_ || RValue_Kind(&held_) == KIND_STRING);
}

// From pos + 1, skips whitespace and leaves pos on the first significant character, which is kept
// for Is and ToValue. Example: text "  x" with pos 0 tests 1 and 2 (spaces) and stops at 3 with
// "x". At the end of the text, pos becomes length + 1 and the character is the empty string.
void JsonsSeekChar::Seek(CInstance* self, CInstance* other, const RValue* state) {
  CompiledCallScope scope("vsl_Script___jsons_decode_seek__", self, 4);
  JsonsStateText text(JsonsState_Text(state));
  Local length, i;
  JsonsText_Length(self, &text.value, &length.value);
  scope.SetLine(5);
  RValue_Add_VI(&i.value, JsonsState_Pos(state), 1);
  while (Jsons_LessOrEqual(&i.value, &length.value)) {
    // An ASCII character read in place: its code is its byte.
    int32_t size = 0;
    const char* p = JsonsText_CharBytes(&text.value, &i.value, &size);
    // Only a one-byte character below 0x80 takes the in-place path; any other goes through a
    // string value and the full whitespace set.
    if (p != nullptr && size == 1 && uint8_t(*p) < 0x80) {
      if (Jsons_IsAsciiWhitespace(*p)) {
        RValue_AddAssignInt(&i.value, 1);
        continue;
      }
      JsonsState_SetPos(state, &i.value);
      RValue_Free(&held_);
      ascii_[0] = *p;
      text_ = ascii_;
      return;
    }
    Local ch, blank;
    scope.SetLine(6);
    JsonsText_CharAt(self, &text.value, &i.value, &ch.value);
    scope.SetLine(7);
    RValue* pointer = &ch.value;
    Jsons_IsWhitespace(self, other, blank.value, 1, &pointer);
    if (!RValue_ToBool(&blank.value)) {
      scope.SetLine(8);
      JsonsState_SetPos(state, &i.value);
      scope.SetLine(9);
      RValue_Free(&held_);
      RValue_Copy(&held_, &ch.value);
      text_ = Jsons_TextOf(&held_);
      return;
    }
    scope.SetLine(5);
    RValue_AddAssignInt(&i.value, 1);
  }
  scope.SetLine(12);
  // With nothing found, pos is one past the last character and the empty character matches none of
  // the callers' punctuation.
  JsonsState_SetPos(state, &i.value);
  scope.SetLine(13);
  RValue_Free(&held_);
  RValue_SetString(&held_, "");
  text_ = Jsons_TextOf(&held_);
}

void JsonsSeekChar::ToValue(RValue* out) const {
  if (text_ == ascii_) {
    RValue_SetString(out, ascii_);
  } else {
    RValue_Copy(out, &held_);
  }
}

// The form callable as a function: it seeks and returns the character found as a string value.
RValue& Jsons_DecodeSeek(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                         RValue** args) {
  RValue_Free(&result);
  JsonsSeekChar found;
  found.Seek(self, other, Jsons_Arg(argc, args, 0));
  found.ToValue(&result);
  return result;
}

// Reads the character at pos, which the caller's seek left there, and dispatches on its code. k
// stays -1 when ord gives no number, which falls through to the error.
RValue& Jsons_DecodeSubcontent(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                               RValue** args) {
  CompiledCallScope scope("vsl_Script___jsons_decode_subcontent__", self, 5);
  RValue_Free(&result);
  RValue* state = const_cast<RValue*>(Jsons_Arg(argc, args, 0));
  RValue* ordered = const_cast<RValue*>(Jsons_Arg(argc, args, 1));
  Local ch, code, position;
  double k = -1;
  int32_t size = 0;
  const RValue* text = JsonsState_Text(state);
  const RValue* at = JsonsState_Pos(state);
  const char* p = JsonsText_CharBytes(text, at, &size);
  if (p != nullptr && size == 1 && uint8_t(*p) < 0x80) {
    k = uint8_t(*p);  // an ASCII character's code is its byte
  } else {
    JsonsText_CharAt(self, text, at, &ch.value);
    Jsons_Call(jsons_fn::ord, self, code.value, {&ch.value});
    if (RValue_Kind(&code.value) == KIND_NUMBER) k = code.value.real;
  }
  RValue* both[2] = {state, ordered};
  // 123 and 91 are the codes of '{' and '['. Only containers hold a DepthScope, and it lasts for
  // the whole nested decode.
  if (k == 123 || k == 91) {
    RValue_Copy(&position.value, JsonsState_Pos(state));
    DepthScope depth(self, &position.value);
    scope.SetLine(k == 123 ? 7 : 10);
    return (k == 123 ? Jsons_DecodeStruct : Jsons_DecodeArray)(self, other, result, 2, both);
  }
  // 34 is '"'; the string decoder starts on the quote.
  if (k == 34) {
    scope.SetLine(13);
    return Jsons_DecodeString(self, other, result, 1, both);
  }
  // 110 is 'n'; the null literal decodes to undefined.
  if (k == 110) {
    scope.SetLine(16);
    return Jsons_DecodeUndefined(self, other, result, 1, both);
  }
  // 116 and 102 are 't' and 'f'.
  if (k == 116 || k == 102) {
    scope.SetLine(19);
    return Jsons_DecodeBool(self, other, result, 1, both);
  }
  // 45, 43 and 48-57 are '-', '+' and the digits, so a leading plus reaches the number scanner.
  if (k == 45 || k == 43 || (k >= 48 && k <= 57)) {
    scope.SetLine(22);
    return Jsons_DecodeReal(self, other, result, 1, both);
  }
  scope.SetLine(25);
  RValue_Copy(&position.value, JsonsState_Pos(state));
  Jsons_ThrowParse(self, &position.value, "Unexpected character");
}
