// Characters of the text a decode reads, by 1-based character position, as
// string_length, string_char_at and string_copy give them. A decode walks
// its text forward, so while an entry point's scope is open the last
// position read is remembered and the next one costs a step from there
// rather than a walk from the start; any other text goes to the builtins.
#pragma once

#include <cstdint>

#include "runner/core/foundation/rvalue.h"

class CInstance;

class JsonsTextScope {
 public:
  explicit JsonsTextScope(const RValue* text);
  ~JsonsTextScope();
  JsonsTextScope(const JsonsTextScope&) = delete;
  JsonsTextScope& operator=(const JsonsTextScope&) = delete;

  // The position's character start (1 for positions below 1); null past
  // the end.
  const char* Seek(int32_t position);
  int32_t Length();
  bool Holds(const RValue* text) const;

 private:
  RValue text_;  // keeps the text alive while it is read
  JsonsTextScope* previous_;
  int64_t bytes_ = 0;
  int32_t chars_ = -1;  // counted on first use
  int32_t position_ = 1;
  const char* at_ = nullptr;
};

// The parse state's text as one function reads it: the remembered text in
// place, since its scope holds a reference for the whole decode; any other
// text by a reference of its own.
class JsonsStateText {
 public:
  explicit JsonsStateText(const RValue* member);
  ~JsonsStateText();
  JsonsStateText(const JsonsStateText&) = delete;
  JsonsStateText& operator=(const JsonsStateText&) = delete;

  RValue value;

 private:
  bool owned_;
};

void JsonsText_Length(CInstance* self, const RValue* text, RValue* out);
// Whether reads of this text are the remembered ones of an entry point.
bool JsonsText_IsRemembered(const RValue* text);
// The bytes of the character JsonsText_CharAt would give, read in place:
// only for the remembered text at a whole position from 1 within it; null
// otherwise (the caller then asks JsonsText_CharAt).
const char* JsonsText_CharBytes(const RValue* text, const RValue* position, int32_t* size);
void JsonsText_CharAt(CInstance* self, const RValue* text, const RValue* position, RValue* out);
void JsonsText_Copy(CInstance* self, const RValue* text, const RValue* position, int32_t count,
                    RValue* out);
