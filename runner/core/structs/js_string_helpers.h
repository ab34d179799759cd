// Helpers of the String and RegExp objects: the UTF-16 view of a text that
// String objects keep for character positions, the UTF-8 readers, `String`
// called without `new`, the text-separator match of split and the builder
// of a pattern replacement's result.
//
// Script texts are UTF-8; positions seen by scripts in String methods count
// UTF-16 code units. Every reader here stops at the text's end (its
// terminator), whatever a lead byte promises: script strings may hold any
// bytes.
#pragma once

#include <cstdint>
#include <string>

#include "runner/core/foundation/owned_object.h"
#include "runner/core/foundation/rvalue.h"

class CInstance;

// The code units of a text read as UTF-16: one per code point up to
// 0xFFFF, a surrogate pair for each larger one. A String object owns one
// through a ptr value.
class C_UTF16String : public COwnedObject {
 public:
  explicit C_UTF16String(const char* text);
  ~C_UTF16String() override;
  C_UTF16String(const C_UTF16String&) = delete;
  C_UTF16String& operator=(const C_UTF16String&) = delete;

  // result (its old content released) becomes a new string of the units
  // first .. first + count - 1 (clamped to the units there are): surrogate
  // pairs join, a high surrogate followed by anything else is dropped
  // unless it ends the range, lone low surrogates stand for themselves.
  void ToUTF8(RValue* result, int32_t first, int32_t count) const;

  uint16_t* units = nullptr;
  int32_t count = 0;
};

// The UTF-16 code unit at the index of the string value's text (0 past the
// end, and for anything but a string).
uint16_t JS_UTF16UnitAt(const RValue* string, int32_t index);

// A cursor over a UTF-8 text; the second field moves.
struct UTF8Cursor {
  const char* text;
  const char* cursor;
};
// The next code point; the cursor advances (0 at the end, where it stays).
uint32_t UTF8Cursor_Next(UTF8Cursor* cursor);

// `String` called without `new`: the empty string without an argument (or
// with an unset one), else the argument's ToString.
void JS_String_Call(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                    RValue* args);

// SplitMatch of a text separator at byte position q: the end of the match,
// or -1 when the separator's bytes are not there.
int32_t JS_SplitMatch(const char* text, int32_t length, int32_t q, const char* separator,
                      int32_t separator_length);

// One entry of a match: the byte offsets and the captured text (a
// memory-manager block, null for a group that did not take part).
struct JSMatchEntry {
  int32_t start;
  int32_t end;
  char* text;
};
// A match: the whole match, then the captured groups.
struct JSMatchRecord {
  int32_t count;
  JSMatchEntry* entries;
};

// Appends to builder the subject from b with every match replaced: by the
// text of the replacement function's result (called with the entries'
// texts, the match's offset and the subject), or by the replacement text
// with its "$" patterns expanded. The captured texts and the entry arrays
// are freed afterwards.
void JS_RegExp_BuildReplacement(std::string* builder, bool is_function,
                                const RValue* replacement, const RValue* subject, int32_t b,
                                JSMatchRecord* matches, int32_t match_count);
