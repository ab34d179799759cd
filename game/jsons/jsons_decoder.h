// What the decoder's functions share: the parse state's members and the
// script `<=` of their loops.
#pragma once

#include <cstdint>

#include "runner/core/foundation/rvalue.h"

class CInstance;

const RValue* JsonsState_Text(const RValue* state);
const RValue* JsonsState_Pos(const RValue* state);
void JsonsState_SetPos(const RValue* state, const RValue* position);

bool Jsons_LessOrEqual(const RValue* a, const RValue* b);
// How many more objects and arrays may open before the nesting bound.
int32_t JsonsDecode_DepthLeft();
// The value at the state's position read in one pass over the bytes of an
// entry point's remembered text (jsons_decode_reader.cpp); false when it
// must be read character by character instead, which makes again what the
// reader made and dropped.
bool JsonsReader_Decode(CInstance* self, const RValue* state, bool ordered, RValue* result);
// How many values the one-pass reader has given, so that a test sees which
// road answered.
uint64_t JsonsReader_Answered();
// Whether the whitespace test holds for a character below 128 (the set's
// only members there are 9 to 13 and 32).
bool Jsons_IsAsciiWhitespace(char c);

// What jsons_decode_seek finds, kept as text: a character read in place
// needs no string value unless one is asked for.
class JsonsSeekChar {
 public:
  JsonsSeekChar();
  ~JsonsSeekChar();
  JsonsSeekChar(const JsonsSeekChar&) = delete;
  JsonsSeekChar& operator=(const JsonsSeekChar&) = delete;

  // The work of jsons_decode_seek on the parse state, in its frame.
  void Seek(CInstance* self, CInstance* other, const RValue* state);
  // The script `==` of the character found against a one-character text.
  bool Is(const char* one) const;
  // The string value jsons_decode_seek returns.
  void ToValue(RValue* out) const;

 private:
  char ascii_[2] = {'\0', '\0'};
  RValue held_;
  const char* text_ = "";
};
