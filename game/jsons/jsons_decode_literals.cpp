// The decoder's numbers, booleans and null. Numbers are scanned by a
// seven-mode machine (a leading plus and leading zeros pass) and read with
// `real`; the scanner stops before a terminator, which it leaves to the
// caller.
#include <cstdint>
#include <cstring>
#include <string>

#include "game/jsons/jsons_decoder.h"
#include "game/jsons/jsons_functions.h"
#include "game/jsons/jsons_kit.h"
#include "game/jsons/jsons_text.h"
#include "runner/core/foundation/value_ops.h"

namespace {

// Where the scanner is in the number's grammar; the values are the modes
// the scanner stores.
enum Mode : int32_t {
  kAfterSign = 0,
  kInteger = 1,
  kAfterPoint = 2,
  // The fraction mode is negative; the scanner only tests modes for equality, never by order.
  kFraction = -2,
  kAfterExponentMark = 3,
  kAfterExponentSign = 4,
  kExponent = 5,
};

// A single ASCII digit with nothing after it; a multi-byte character never matches because its
// second byte is not zero.
bool IsDigit(const char* c) { return c[0] >= '0' && c[0] <= '9' && c[1] == '\0'; }
// With a == b, as the scanner uses it for '.', this tests a single character.
bool IsOneOf(const char* c, char a, char b) { return (c[0] == a || c[0] == b) && c[1] == '\0'; }


// A terminator ends a number without being part of it: whitespace, or one
// of ":,]}". `value` holds the character c unless it is ASCII.
bool IsTerminator(CInstance* self, CInstance* other, const char* c, RValue* value) {
  // The punctuation set is tested first. Any other single ASCII character returns at the next
  // test, so `value` is read only when c came from it as a non-ASCII character.
  if (c[0] != '\0' && c[1] == '\0' && std::strchr(":,]}", c[0]) != nullptr) return true;
  if (c[0] != '\0' && c[1] == '\0' && uint8_t(c[0]) < 0x80) return Jsons_IsAsciiWhitespace(c[0]);
  Local blank;
  Jsons_IsWhitespace(self, other, blank.value, 1, &value);
  return RValue_ToBool(&blank.value);
}

// Compares strlen(word) characters from pos with `word`; near the end of the text the shorter copy
// cannot match.
bool IsLiteral(CInstance* self, const RValue* state, const char* word) {
  Local copy;
  JsonsText_Copy(self, JsonsState_Text(state), JsonsState_Pos(state),
                 int32_t(std::strlen(word)), &copy.value);
  return std::strcmp(Jsons_TextOf(&copy.value), word) == 0;
}

// Moves pos n characters ahead: the bool and null decoders pass one less than the word's length,
// leaving pos on its last character.
void Advance(const RValue* state, int32_t n) {
  Local position;
  RValue_Add_VI(&position.value, JsonsState_Pos(state), n);
  JsonsState_SetPos(state, &position.value);
}

}  // namespace

// Scans from pos, whose sign or digit the dispatcher already chose, and accepts characters until a
// terminator or the end. It leaves pos on the last accepted character. Trace of "-12.5e3," from
// pos 1: sign, integer, point, fraction, exponent mark, exponent. The comma at 8 ends it and i
// steps back to 7; the loop's +1 and the final -1 net to pos 7. "12" at the end of the text also
// ends with pos on its last digit.
RValue& Jsons_DecodeReal(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                         RValue** args) {
  CompiledCallScope scope("vsl_Script___jsons_decode_real__", self, 4);
  RValue_Free(&result);
  const RValue* state = Jsons_Arg(argc, args, 0);
  JsonsStateText text(JsonsState_Text(state));
  Local length, i, c;
  RValue_Copy(&i.value, JsonsState_Pos(state));
  scope.SetLine(5);
  JsonsText_Length(self, &text.value, &length.value);
  scope.SetLine(6);
  JsonsText_CharAt(self, &text.value, &i.value, &c.value);
  scope.SetLine(9);
  Mode mode = IsOneOf(Jsons_TextOf(&c.value), '+', '-') ? kAfterSign : kInteger;
  scope.SetLine(17);
  // The accepted characters, joined natively: appending script strings one
  // by one would cost the square of the number's length.
  std::string accepted = Jsons_TextOf(&c.value);
  scope.SetLine(18);
  RValue_AddAssignInt(&i.value, 1);
  bool done = false;
  while (!done && (scope.SetLine(21), Jsons_LessOrEqual(&i.value, &length.value))) {
    scope.SetLine(22);
    // An ASCII character is read in place; any other as a value.
    char ascii[2] = {'\0', '\0'};
    int32_t size = 0;
    const char* ch = JsonsText_CharBytes(&text.value, &i.value, &size);
    if (ch != nullptr && size == 1 && uint8_t(*ch) < 0x80) {
      ascii[0] = *ch;
      ch = ascii;
    } else {
      JsonsText_CharAt(self, &text.value, &i.value, &c.value);
      ch = Jsons_TextOf(&c.value);
    }
    // Only the integer, fraction and exponent modes can end the number, so "1." or "1e" followed
    // by a comma fail as a non-digit.
    const bool terminal = mode == kInteger || mode == kFraction || mode == kExponent;
    if (terminal && IsTerminator(self, other, ch, &c.value)) {
      done = true;
      RValue_AddAssignInt(&i.value, -1);
    } else {
      const char* error = nullptr;
      switch (mode) {
        case kAfterSign:
        case kAfterPoint:
        case kAfterExponentSign:
        case kExponent:
          if (IsDigit(ch)) {
            mode = mode == kAfterSign ? kInteger : mode == kAfterPoint ? kFraction : kExponent;
          } else {
            error = "Expecting a digit";
          }
          break;
        case kInteger:
          if (IsDigit(ch)) break;
          if (IsOneOf(ch, '.', '.')) {
            mode = kAfterPoint;
          } else if (IsOneOf(ch, 'e', 'E')) {
            mode = kAfterExponentMark;
          } else {
            error = "Expecting a dot, e, E or a digit";
          }
          break;
        case kFraction:
          if (IsDigit(ch)) break;
          if (IsOneOf(ch, 'e', 'E')) {
            mode = kAfterExponentMark;
          } else {
            error = "Expecting an e, E or a digit";
          }
          break;
        case kAfterExponentMark:
          if (IsOneOf(ch, '+', '-')) {
            mode = kAfterExponentSign;
          } else if (IsDigit(ch)) {
            mode = kExponent;
          } else {
            error = "Expecting a +, - or a digit";
          }
          break;
      }
      // The error names the offending character's position.
      if (error != nullptr) Jsons_ThrowParse(self, &i.value, error);
      accepted += ch;
    }
    scope.SetLine(21);
    RValue_AddAssignInt(&i.value, 1);
  }
  scope.SetLine(134);
  RValue_AddAssignInt(&i.value, -1);
  JsonsState_SetPos(state, &i.value);
  scope.SetLine(136);
  // The text ending in a non-terminal mode, such as "1." at the end of the text, is reported as an
  // unexpected end.
  if (done || mode == kInteger || mode == kFraction || mode == kExponent) {
    scope.SetLine(137);
    Local number_text;
    RValue_SetString(&number_text.value, accepted.c_str());
    // The accepted text, such as "+5" or "007", is converted by real().
    return Jsons_Call(jsons_fn::real, self, result, {&number_text.value});
  }
  scope.SetLine(140);
  Jsons_ThrowParse(self, JsonsState_Pos(state), "Unexpected end of real");
}

// Tries "true" then "false" at pos; a match moves pos to the word's last character and returns
// bool of 1 or 0.
RValue& Jsons_DecodeBool(CInstance* self, CInstance*, RValue& result, int32_t argc,
                         RValue** args) {
  CompiledCallScope scope("vsl_Script___jsons_decode_bool__", self, 4);
  RValue_Free(&result);
  const RValue* state = Jsons_Arg(argc, args, 0);
  for (const bool truth : {true, false}) {
    if (IsLiteral(self, state, truth ? "true" : "false")) {
      scope.SetLine(truth ? 5 : 9);
      Advance(state, truth ? 3 : 4);
      scope.SetLine(truth ? 6 : 10);
      RValue flag;
      RValue_SetReal(&flag, truth ? 1 : 0);
      return Jsons_Call(jsons_fn::bool_, self, result, {&flag});
    }
    scope.SetLine(8);
  }
  scope.SetLine(12);
  Local position;
  RValue_Copy(&position.value, JsonsState_Pos(state));
  Jsons_ThrowParse(self, &position.value, "Unexpected character in bool");
}

// On "null", pos moves to the final 'l' and `result` is returned with nothing set after the free
// at entry.
RValue& Jsons_DecodeUndefined(CInstance* self, CInstance*, RValue& result, int32_t argc,
                              RValue** args) {
  CompiledCallScope scope("vsl_Script___jsons_decode_undefined__", self, 4);
  RValue_Free(&result);
  const RValue* state = Jsons_Arg(argc, args, 0);
  if (IsLiteral(self, state, "null")) {
    scope.SetLine(5);
    Advance(state, 3);
    scope.SetLine(6);
    return result;
  }
  scope.SetLine(8);
  Local position;
  RValue_Copy(&position.value, JsonsState_Pos(state));
  Jsons_ThrowParse(self, &position.value, "Unexpected character in null");
}
