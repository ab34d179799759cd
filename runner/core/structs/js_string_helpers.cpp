// The UTF-16 view of texts, the UTF-8 readers, `String` called without
// `new`, SplitMatch of text separators and the replacement builder.
#include "runner/core/structs/js_string_helpers.h"

#include <cstring>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/base/utf8.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/structs/js_conversions.h"
#include "runner/core/structs/js_errors.h"
#include "runner/core/structs/js_function.h"

namespace {

// Gives the empty string for anything that is not a string with text, so callers can run strlen or
// decode on it without checks.
const char* TextOf(const RValue* v) {
  return RValue_Kind(v) == KIND_STRING && v->str != nullptr && v->str->text != nullptr
             ? v->str->text
             : "";
}

// Counts the code units of a text (a code point 0 ends it).
int32_t CountUnits(const char* text) {
  // A code point above 0xFFFF counts as two units: "a" followed by U+1F600 gives 1 + 2 = 3.
  int32_t count = 0;
  for (const char* p = text; *p != '\0';) {
    const uint32_t c = UTF8_DecodeChar(&p);
    // Stopping at a decoded 0 as well as at the terminator keeps this count equal to the number of
    // units the C_UTF16String constructor fills.
    if (c == 0) break;
    count += c > 0xFFFF ? 2 : 1;
  }
  return count;
}

// Releases argument values on every exit, an exception included.
struct ValueList {
  ~ValueList() {
    for (RValue& v : values) RValue_Free(&v);
  }
  std::vector<RValue> values;
};

// Entries and count are reset after freeing, so a second call on the same records frees nothing
// again.
void FreeMatches(JSMatchRecord* matches, int32_t match_count) {
  for (int32_t k = 0; k < match_count; ++k) {
    for (int32_t i = 0; i < matches[k].count; ++i) MM_Free(matches[k].entries[i].text);
    MM_Free(matches[k].entries);
    matches[k].entries = nullptr;
    matches[k].count = 0;
  }
}

// Offsets clamped into 0 .. length, end not before start.
void Clamp(int32_t length, int32_t* start, int32_t* end) {
  if (*start < 0) *start = 0;
  if (*start > length) *start = length;
  if (*end < *start) *end = *start;
  if (*end > length) *end = length;
}

// The text of entry i of the match, or null when missing.
const char* EntryText(const JSMatchRecord& match, int32_t i) {
  return i >= 0 && i < match.count ? match.entries[i].text : nullptr;
}

// Appends the replacement text with its "$" patterns expanded.
void AppendExpanded(std::string* out, const char* text, const JSMatchRecord& match,
                    const char* subject, int32_t b, int32_t s, int32_t e, int32_t length) {
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p != '$') {
      *out += *p;
      continue;
    }
    const char next = p[1];
    if (next == '$') {
      *out += '$';
      ++p;
    } else if (next == '&') {
      if (const char* whole = EntryText(match, 0)) *out += whole;
      ++p;
    } else if (next == '`') {
      // "$`" gives the subject from b up to the match, not from offset 0.
      out->append(subject + b, size_t(s > b ? s - b : 0));
      ++p;
    } else if (next == '\'') {
      out->append(subject + e, size_t(length - e));
      ++p;
    } else if (next >= '0' && next <= '9') {
      // A one-digit group is read first; a second digit joins it only when the match has at least
      // ten entries. With five entries, "$12" gives group 1 followed by a literal "2", because the
      // loop's own increment then reaches the '2'. A group number past the entries adds nothing,
      // and "$0" gives the whole match.
      int32_t n = next - '0';
      ++p;
      if (match.count >= 10 && p[1] >= '0' && p[1] <= '9') {
        n = n * 10 + (p[1] - '0');
        ++p;
      }
      if (const char* group = EntryText(match, n)) *out += group;
    } else {
      // "$" before any other character, or at the end, stays as it is.
      *out += '$';
    }
  }
}

// Appends the text of the replacement function's result for the match.
void AppendCalled(std::string* out, const RValue* function, const JSMatchRecord& match, int32_t s,
                  const RValue* subject) {
  // A replacement that is no function object adds nothing for this match.
  if (RValue_Kind(function) != KIND_OBJECT || !JS_IsFunctionObject(function->obj)) return;
  ValueList args;
  for (int32_t i = 0; i < match.count; ++i) {
    RValue text;
    RValue_SetUndefined(&text);
    // The function receives the whole match and every group as strings, and a group that took no
    // part arrives as "".
    RValue_SetString(&text, EntryText(match, i) != nullptr ? EntryText(match, i) : "");
    args.values.push_back(text);
  }
  RValue offset;
  // The offset passed is the byte offset of the match start after clamping.
  RValue_SetReal(&offset, s);
  args.values.push_back(offset);
  RValue subject_copy;
  RValue_CopyConstruct(&subject_copy, subject);
  args.values.push_back(subject_copy);

  ValueGuard result;
  CInstance* scope = JS_AsSelf(g_JSGlobalScope);
  // On unwinding this returns with nothing appended; the caller's Release still frees the captured
  // texts.
  if (JS_CallFunction(scope, scope, &result.value, function->obj, int32_t(args.values.size()),
                      args.values.data()) == JS_STATUS_UNWINDING) {
    return;
  }
  if (RValue_Kind(&result.value) == KIND_UNDEFINED) {
    VM_ReportError("unable to add undefined to a string");
    return;
  }
  // The result is turned into text through a growing buffer that must be freed with CodeMain_Free
  // once copied.
  GrowingText text = {nullptr, nullptr, 0};
  RValue_AppendText(&text, &result.value);
  if (text.base != nullptr) *out += text.base;
  CodeMain_Free(text.base);
}

}  // namespace

C_UTF16String::C_UTF16String(const char* text) {
  if (text == nullptr) text = "";
  count = CountUnits(text);
  // At least one unit is allocated and zero-filled, so units is never null, even for the empty
  // text with count 0.
  units = static_cast<uint16_t*>(MM_Alloc(uint64_t(count > 0 ? count : 1) * sizeof(uint16_t)));
  std::memset(units, 0, size_t(count > 0 ? count : 1) * sizeof(uint16_t));
  int32_t i = 0;
  for (const char* p = text; *p != '\0' && i < count;) {
    const uint32_t c = UTF8_DecodeChar(&p);
    if (c == 0) break;
    if (c > 0xFFFF) {
      // U+1F600 gives 0xF600 after subtracting 0x10000, so the high unit is 0xD800 | 0x3D =
      // 0xD83D; its low ten bits 0x200 make the low unit 0xDE00.
      units[i++] = uint16_t(0xD800 | ((c - 0x10000) >> 10));
      units[i++] = uint16_t(0xDC00 | (c & 0x3FF));
    } else {
      units[i++] = uint16_t(c);
    }
  }
}

C_UTF16String::~C_UTF16String() { MM_Free(units); }

void C_UTF16String::ToUTF8(RValue* result, int32_t first, int32_t n) const {
  if (first < 0) first = 0;
  if (first > count) first = count;
  if (n < 0) n = 0;
  if (n > count - first) n = count - first;
  // Six bytes are reserved per unit, plus the terminator.
  std::vector<char> text(size_t(n) * 6 + 1, '\0');
  char* out = text.data();
  const int32_t last = first + n;
  for (int32_t i = first; i < last; ++i) {
    uint32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 < last && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
        ++i;
      } else if (i + 1 < last) {
        continue;
      }
    }
    UTF8_EncodeChar(&out, c);
  }
  *out = '\0';
  RValue_SetString(result, text.data());
}

// Decodes from the start of the text on every call, so the cost grows with the index.
uint16_t JS_UTF16UnitAt(const RValue* string, int32_t index) {
  if (index < 0) return 0;
  const char* p = TextOf(string);
  int32_t at = 0;
  while (*p != '\0') {
    const uint32_t c = UTF8_DecodeChar(&p);
    if (c == 0) break;
    if (c > 0xFFFF) {
      if (index == at) return uint16_t(0xD800 | ((c - 0x10000) >> 10));
      if (index == at + 1) return uint16_t(0xDC00 | (c & 0x3FF));
      at += 2;
    } else {
      if (index == at) return uint16_t(c);
      ++at;
    }
  }
  return 0;
}

uint32_t UTF8Cursor_Next(UTF8Cursor* cursor) { return UTF8_DecodeChar(&cursor->cursor); }

void JS_String_Call(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // An unset argument is treated as a missing one; an undefined argument is still converted.
  if (argc < 1 || RValue_Kind(&args[0]) == KIND_UNSET) {
    RValue_SetString(&result, "");
    return;
  }
  ValueGuard text;
  const int status = JS_ToString(&text.value, &args[0]);
  if (status == JS_STATUS_UNWINDING) return;
  if (status != JS_STATUS_OK) {
    JS_ThrowTypeError("NoMessage");
    return;
  }
  // The old content of result is released before the converted text is moved into it.
  RValue_Free(&result);
  result = text.Take();
}

int32_t JS_SplitMatch(const char* text, int32_t length, int32_t q, const char* separator,
                      int32_t separator_length) {
  // The sum is widened to 64 bits so that q plus the separator's length cannot overflow before the
  // comparison.
  if (q < 0 || separator_length < 0 || int64_t(q) + separator_length > length) return -1;
  if (std::memcmp(text + q, separator, size_t(separator_length)) != 0) return -1;
  return q + separator_length;
}

void JS_RegExp_BuildReplacement(std::string* builder, bool is_function,
                                const RValue* replacement, const RValue* subject, int32_t b,
                                JSMatchRecord* matches, int32_t match_count) {
  // With no matches nothing is appended at all, not even the subject from b.
  if (match_count <= 0) return;
  // The captured texts are freed on every way out, a throwing replacement
  // function included.
  struct Release {
    ~Release() { FreeMatches(matches, count); }
    JSMatchRecord* matches;
    int32_t count;
  } release{matches, match_count};

  const char* text = TextOf(subject);
  const int32_t length = int32_t(std::strlen(text));
  if (b < 0) b = 0;
  if (b > length) b = length;
  ValueGuard pattern;
  // A replacement text that cannot be converted becomes the empty pattern.
  if (!is_function) {
    if (RValue_Kind(replacement) == KIND_STRING) {
      RValue_CopyConstruct(&pattern.value, replacement);
    } else if (JS_ToString(&pattern.value, replacement) != JS_STATUS_OK) {
      RValue_SetString(&pattern.value, "");
    }
  }
  for (int32_t k = 0; k < match_count; ++k) {
    const JSMatchRecord& match = matches[k];
    // A match with no entries is handled as an empty match at b.
    int32_t s = match.count > 0 ? match.entries[0].start : b;
    int32_t e = match.count > 0 ? match.entries[0].end : b;
    Clamp(length, &s, &e);
    // m is where the next match starts, never before this one's end, or the text's end after the
    // last match. For "a1b2c" with b 0, matches 1..2 and 3..4 and replacement "#": "a", "#", "b",
    // then "#", "c", giving "a#b#c".
    int32_t m = length;
    if (k + 1 < match_count && matches[k + 1].count > 0) {
      m = matches[k + 1].entries[0].start;
      if (m < e) m = e;
      if (m > length) m = length;
    }
    // Only the first match brings the text between b and itself; later gaps are appended as the
    // tail of the match before.
    if (k == 0 && s > b) builder->append(text + b, size_t(s - b));
    if (is_function) {
      AppendCalled(builder, replacement, match, s, subject);
    } else {
      AppendExpanded(builder, TextOf(&pattern.value), match, text, b, s, e, length);
    }
    builder->append(text + e, size_t(m - e));
  }
}
