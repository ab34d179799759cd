// The remembered reading position of a decode's text.
#include "game/jsons/jsons_text.h"

#include <string>

#include "game/jsons/jsons_kit.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/script/string_functions.h"

namespace {

// This points to the innermost open scope. Scopes chain through previous_, and only this one's
// text is remembered, so text from outer scopes goes to the builtins.
JsonsTextScope* g_active = nullptr;

// The position a builtin reads from a number argument, or 0 for any other
// value (which then goes to the builtin itself).
bool PositionOf(const RValue* position, int32_t* out) {
  if (RValue_Kind(position) != KIND_NUMBER) return false;
  const double x = position->real;
  // NaN fails both comparisons and is rejected along with values outside the int32 range. Values
  // inside it are truncated toward zero, so 2.7 becomes 2.
  if (!(x > -2147483648.0 && x < 2147483648.0)) return false;
  *out = int32_t(x);
  return true;
}

JsonsTextScope* ScopeFor(const RValue* text) {
  // A text matches by its string storage, not its content: an equal string held in other storage
  // goes to the builtins.
  return g_active != nullptr && g_active->Holds(text) ? g_active : nullptr;
}

}  // namespace

JsonsTextScope::JsonsTextScope(const RValue* text) : previous_(g_active) {
  RValue_SetUndefined(&text_);
  RValue_Copy(&text_, text);
  // Only a string with text becomes the active scope. For any other value g_active stays as it
  // was, and the destructor's check then leaves it alone.
  if (RValue_Kind(&text_) == KIND_STRING && text_.str != nullptr && text_.str->text != nullptr) {
    bytes_ = text_.str->length;
    at_ = text_.str->text;
    g_active = this;
  }
}

JsonsTextScope::~JsonsTextScope() {
  // Restoring previous_ relies on scopes closing in the reverse order of opening, which
  // stack-bound scopes do.
  if (g_active == this) g_active = previous_;
  RValue_Free(&text_);
}

bool JsonsTextScope::Holds(const RValue* text) const {
  return RValue_Kind(text) == KIND_STRING && text->str == text_.str;
}

const char* JsonsTextScope::Seek(int32_t position) {
  if (position < 1) position = 1;
  // A backward seek restarts from position 1. With the remembered position at 5, asking for 7
  // takes two steps, while asking for 3 walks from the start.
  if (position < position_) {
    position_ = 1;
    at_ = text_.str->text;
  }
  const char* end = text_.str->text + bytes_;
  while (position_ < position && at_ < end && *at_ != '\0') {
    at_ = String_NextChar(at_);
    ++position_;
  }
  // This is null when the walk stopped at the end of the text or at a terminator before reaching
  // the position.
  return position_ == position && at_ < end && *at_ != '\0' ? at_ : nullptr;
}

int32_t JsonsTextScope::Length() {
  // The count is made once and kept in chars_ for later calls.
  if (chars_ < 0) chars_ = String_Length(TextRef{text_.str->text, bytes_});
  return chars_;
}

void JsonsText_Length(CInstance* self, const RValue* text, RValue* out) {
  if (JsonsTextScope* scope = ScopeFor(text)) {
    RValue_Free(out);
    RValue_SetReal(out, scope->Length());
    return;
  }
  Jsons_Call(jsons_fn::string_length, self, *out, {text});
}

void JsonsText_Copy(CInstance* self, const RValue* text, const RValue* position, int32_t count,
                    RValue* out) {
  JsonsTextScope* scope = ScopeFor(text);
  int32_t at = 0;
  // A text that is not remembered, or a position that is not a number, goes to string_char_at when
  // count is 1 and to string_copy otherwise.
  if (scope == nullptr || !PositionOf(position, &at)) {
    RValue length;
    RValue_SetReal(&length, count);
    Jsons_Call(count == 1 ? jsons_fn::string_char_at : jsons_fn::string_copy, self, *out,
               count == 1 ? std::initializer_list<const RValue*>{text, position}
                          : std::initializer_list<const RValue*>{text, position, &length});
    return;
  }
  std::string piece;
  const char* end = text->str->text + text->str->length;
  // When Seek finds nothing the piece stays empty. Copying stops after count characters, at the
  // end of the text, or at a terminator.
  if (const char* p = scope->Seek(at)) {
    for (int32_t i = 0; i < count && p < end && *p != '\0'; ++i) {
      const char* next = String_NextChar(p);
      piece.append(p, size_t(next - p));
      p = next;
    }
  }
  RValue_Free(out);
  RValue_SetString(out, piece.c_str());
}

JsonsStateText::JsonsStateText(const RValue* member) : value(*member), owned_(false) {
  // A remembered text stays a plain copy with no reference of its own, since its scope holds one
  // for the whole decode. Any other text takes a counted copy, which the destructor frees.
  if (ScopeFor(member) != nullptr) return;
  owned_ = true;
  RValue_SetUndefined(&value);
  RValue_Copy(&value, member);
}

JsonsStateText::~JsonsStateText() {
  if (owned_) RValue_Free(&value);
}

bool JsonsText_IsRemembered(const RValue* text) { return ScopeFor(text) != nullptr; }

const char* JsonsText_CharBytes(const RValue* text, const RValue* position, int32_t* size) {
  JsonsTextScope* scope = ScopeFor(text);
  int32_t at = 0;
  // A fractional position such as 2.5 is rejected here and left to JsonsText_CharAt, which
  // truncates it.
  if (scope == nullptr || !PositionOf(position, &at) || at < 1 || double(at) != position->real) {
    return nullptr;
  }
  const char* p = scope->Seek(at);
  if (p == nullptr) return nullptr;
  // As JsonsText_Copy keeps it: a sequence cut short ends at the terminator.
  const char* next = String_NextChar(p);
  *size = int32_t(next - p);
  return p;
}

void JsonsText_CharAt(CInstance* self, const RValue* text, const RValue* position, RValue* out) {
  JsonsText_Copy(self, text, position, 1, out);
}
