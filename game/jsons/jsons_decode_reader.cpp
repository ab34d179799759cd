// The entry points' one-pass reader: the decoder's work done over the bytes
// of the remembered text, giving the values, member writes and key order
// the decoder functions give. It reads only what it can finish without
// reporting anything: on an error, a \u escape, a character beyond ASCII
// outside a string or nesting past the bound it gives up, drops what it
// made and the caller decodes from the same position character by
// character, which makes the same values again and throws the error.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/jsons/jsons_decoder.h"
#include "game/jsons/jsons_functions.h"
#include "game/jsons/jsons_ids.h"
#include "game/jsons/jsons_kit.h"
#include "game/jsons/jsons_text.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/variable_struct.h"

namespace {

// The owner stamp the array decoder gives its arrays.
void* const kArrayOwner = reinterpret_cast<void*>(0x286F3);

constexpr char kSubcontent[] = "vsl_Script___jsons_decode_subcontent__";
constexpr char kStruct[] = "vsl_Script___jsons_decode_struct__";
constexpr char kArray[] = "vsl_Script___jsons_decode_array__";

inline bool IsBlank(uint8_t c) { return c == ' ' || (c >= 9 && c <= 13); }
inline bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Bytes of the character a lead byte starts, as the text builtins step.
inline int32_t CharLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xF8) == 0xF0) return 4;
  return (lead & 0x20) != 0 ? 3 : 2;
}

// Powers of ten a double holds exactly.
constexpr double kExactTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// `real` of an accepted number text: strtod's correctly rounded value. A
// mantissa below 2^53 scaled by an exact power of ten is one correctly
// rounded operation, so it equals strtod's; any other text goes to strtod.
double ReadNumber(const char* begin, const char* end) {
  const char* p = begin;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint64_t mantissa = 0;
  int32_t digits = 0;  // significant digits taken, leading zeros not counted
  int32_t scale = 0;
  bool exact = true;
  for (; p < end && IsDigit(uint8_t(*p)); ++p) {
    if (mantissa == 0 && *p == '0') continue;
    if (++digits > 15) exact = false;
    mantissa = mantissa * 10 + uint64_t(*p - '0');
  }
  if (p < end && *p == '.') {
    for (++p; p < end && IsDigit(uint8_t(*p)); ++p) {
      --scale;
      if (mantissa == 0 && *p == '0') continue;
      if (++digits > 15) exact = false;
      mantissa = mantissa * 10 + uint64_t(*p - '0');
    }
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool minus = false;
    if (*p == '+' || *p == '-') minus = *p++ == '-';
    int32_t exponent = 0;
    for (; p < end; ++p) {
      if (exponent > 10000) exact = false;
      else exponent = exponent * 10 + (*p - '0');
    }
    scale += minus ? -exponent : exponent;
  }
  if (exact && scale >= -22 && scale <= 22) {
    double value = double(mantissa);
    value = scale >= 0 ? value * kExactTens[scale] : value / kExactTens[-scale];
    return negative ? -value : value;
  }
  const std::string text(begin, size_t(end - begin));
  return std::strtod(text.c_str(), nullptr);
}

// Ids of keys already written in this decode, by their text: a repeated
// object shape finds its names without the registry.
class KeyCache {
 public:
  // The key must stay in place for the decode (it points into the text).
  int32_t WriteId(const char* key, int32_t length, std::string* scratch) {
    uint32_t hash = 2166136261u;
    for (int32_t i = 0; i < length; ++i) hash = (hash ^ uint8_t(key[i])) * 16777619u;
    Entry& entry = entries_[hash & (kEntries - 1)];
    if (entry.key != nullptr && entry.hash == hash && entry.length == length &&
        std::memcmp(entry.key, key, size_t(length)) == 0) {
      return entry.id;
    }
    scratch->assign(key, size_t(length));
    const int32_t id = VariableStruct_WriteId(scratch->c_str());
    entry = Entry{key, length, hash, id};
    return id;
  }

 private:
  static constexpr int32_t kEntries = 64;
  struct Entry {
    const char* key = nullptr;
    int32_t length = 0;
    uint32_t hash = 0;
    int32_t id = -1;
  };
  Entry entries_[kEntries];
};

class Reader {
 public:
  Reader(CInstance* self, bool ordered, const char* at, const char* end, int32_t depth_left)
      : self_(self), ordered_(ordered), p_(at), end_(end), depth_left_(depth_left) {}

  // A value whose first byte is at the reading position.
  bool Value(RValue* out) {
    if (p_ >= end_) return false;
    switch (*p_) {
      case '{':
      case '[': {
        const bool object = *p_ == '{';
        CompiledCallScope scope(kSubcontent, self_, object ? 7 : 10);
        if (depth_ == depth_left_) return false;
        ++depth_;
        const bool read = object ? Object(out) : Array(out);
        --depth_;
        return read;
      }
      case '"':
        return String(out);
      case 'n':
        if (!Word("null")) return false;
        RValue_SetUndefined(out);
        return true;
      case 't':
        if (!Word("true")) return false;
        RValue_SetBool(out, true);
        return true;
      case 'f':
        if (!Word("false")) return false;
        RValue_SetBool(out, false);
        return true;
      default:
        return Number(out);
    }
  }

 private:
  void SkipBlanks() {
    while (p_ < end_ && IsBlank(uint8_t(*p_))) ++p_;
  }

  bool Word(const char* word) {
    const size_t n = std::strlen(word);
    if (size_t(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
    p_ += n;
    return true;
  }

  // Numbers by the decoder's grammar: a sign or digits, an optional
  // fraction and exponent, ended by a terminator or the end of the text.
  bool Number(RValue* out) {
    const char* start = p_;
    if (*p_ == '+' || *p_ == '-') ++p_;
    if (!Digits()) return false;
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      if (!Digits()) return false;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!Digits()) return false;
    }
    if (p_ < end_) {
      const uint8_t c = uint8_t(*p_);
      if (!IsBlank(c) && c != ':' && c != ',' && c != ']' && c != '}') return false;
    }
    RValue_SetReal(out, ReadNumber(start, p_));
    return true;
  }

  bool Digits() {
    const char* first = p_;
    while (p_ < end_ && IsDigit(uint8_t(*p_))) ++p_;
    return p_ != first;
  }

  // The text between the quotation marks, p_ on the opening one; escapes
  // applied into the scratch text, else the text in place.
  bool StringBytes(const char** bytes, int32_t* length, bool* in_place) {
    const char* start = ++p_;
    const char* p = start;
    for (;;) {
      if (p >= end_) return false;
      const uint8_t c = uint8_t(*p);
      if (c == '"') break;
      if (c == '\\') return EscapedBytes(start, p, bytes, length, in_place);
      if (!Step(&p)) return false;
    }
    *bytes = start;
    *length = int32_t(p - start);
    *in_place = true;
    p_ = p + 1;
    return true;
  }

  // One character on: a byte of zero ends the reading (the character
  // builtins stop there).
  bool Step(const char** at) {
    const char* p = *at;
    const uint8_t c = uint8_t(*p);
    if (c == 0) return false;
    const int32_t n = CharLength(c);
    if (n > end_ - p) return false;
    for (int32_t i = 1; i < n; ++i) {
      if (p[i] == '\0') return false;
    }
    *at = p + n;
    return true;
  }

  bool EscapedBytes(const char* start, const char* p, const char** bytes, int32_t* length,
                    bool* in_place) {
    text_.assign(start, size_t(p - start));
    for (;;) {
      if (p >= end_) return false;
      const uint8_t c = uint8_t(*p);
      if (c == '"') break;
      if (c == '\\') {
        if (++p >= end_) return false;
        char piece = 0;
        switch (*p) {
          case '"': case '\'': case '\\': case '/': piece = *p; break;
          case 'n': piece = '\n'; break;
          case 'r': piece = '\r'; break;
          case 't': piece = '\t'; break;
          case 'b': piece = '\b'; break;
          case 'f': piece = '\f'; break;
          case 'v': piece = '\v'; break;
          case 'a': piece = '\a'; break;
          default: return false;  // \u, or no escape at all
        }
        text_.push_back(piece);
        ++p;
        continue;
      }
      const char* from = p;
      if (!Step(&p)) return false;
      text_.append(from, size_t(p - from));
    }
    *bytes = text_.data();
    *length = int32_t(text_.size());
    *in_place = false;
    p_ = p + 1;
    return true;
  }

  bool String(RValue* out) {
    const char* bytes = nullptr;
    int32_t length = 0;
    bool in_place = false;
    if (!StringBytes(&bytes, &length, &in_place)) return false;
    scratch_.assign(bytes, size_t(length));
    RValue_SetString(out, scratch_.c_str());
    return true;
  }

  bool Object(RValue* out) {
    CompiledCallScope scope(kStruct, self_, 6);
    ++p_;
    Local made;
    if (ordered_) {
      Local constructor;
      RValue_SetReal(&constructor.value, jsons_fn::json_struct.index);
      Jsons_Call(jsons_fn::new_object, self_, made.value, {&constructor.value});
    } else {
      // The member ___struct___4 holds a fresh method value of the literal
      // after the decode, as when each struct stores its own: nothing reads
      // it in between.
      if (!literal_stored_) {
        KKObjectBase* statics = Jsons_StoreStaticMethod(
            jsons_self::decode_struct, jsons_id::kStruct4, Jsons_EmptyStructLiteral);
        if (statics != nullptr) {
          RValue_Copy(&literal_.value, statics->GetMemberSlot(jsons_id::kStruct4));
        }
        literal_stored_ = true;
      }
      Jsons_Call(jsons_fn::new_object, self_, made.value, {&literal_.value});
    }
    SkipBlanks();
    if (p_ < end_ && *p_ == '}') {
      ++p_;
      RValue_Copy(out, &made.value);
      return true;
    }
    for (;;) {
      if (p_ >= end_ || *p_ != '"') return false;
      const char* key = nullptr;
      int32_t key_length = 0;
      bool in_place = false;
      if (!StringBytes(&key, &key_length, &in_place)) return false;
      // An escaped key lives in the scratch text, which the value reuses.
      std::string own;
      if (!in_place) {
        own.assign(key, size_t(key_length));
        key = own.data();
      }
      SkipBlanks();
      if (p_ >= end_ || *p_ != ':') return false;
      ++p_;
      SkipBlanks();
      Local value;
      if (!Value(&value.value)) return false;
      if (ordered_) {
        scope.SetLine(32);
        Local key_value, setter, ignored;
        scratch_.assign(key, size_t(key_length));
        RValue_SetString(&key_value.value, scratch_.c_str());
        RValue_Copy(&setter.value, Jsons_Read(&made.value, jsons_id::kSet));
        RValue* pair[2] = {&key_value.value, &value.value};
        VM_CallMethodValue(JS_AsSelf(made.value.obj), self_, ignored.value, 2, setter.value,
                           pair);
      } else {
        scope.SetLine(34);
        const int32_t id = in_place ? keys_.WriteId(key, key_length, &scratch_)
                                    : VariableStruct_WriteId(own.c_str());
        VariableStruct_Set(made.value.obj, id, &value.value, nullptr);
      }
      SkipBlanks();
      if (p_ >= end_) return false;
      if (*p_ == '}') break;
      if (*p_ != ',') return false;
      ++p_;
      SkipBlanks();
      // A trailing comma before the brace.
      if (p_ < end_ && *p_ == '}') break;
    }
    ++p_;
    RValue_Copy(out, &made.value);
    return true;
  }

  bool Array(RValue* out) {
    CompiledCallScope scope(kArray, self_, 6);
    ++p_;
    Local made;
    Array_SetCurrentOwner(kArrayOwner);
    Jsons_Call(jsons_fn::new_array, self_, made.value, {});
    int32_t count = 0;
    SkipBlanks();
    if (p_ < end_ && *p_ == ']') {
      ++p_;
      RValue_Copy(out, &made.value);
      return true;
    }
    for (;;) {
      Local value;
      if (!Value(&value.value)) return false;
      scope.SetLine(14);
      Array_SetCurrentOwner(kArrayOwner);
      Jsons_SetElement(&made.value, count, &value.value);
      ++count;
      SkipBlanks();
      if (p_ >= end_) return false;
      if (*p_ == ']') break;
      if (*p_ != ',') return false;
      ++p_;
      SkipBlanks();
      if (p_ < end_ && *p_ == ']') break;
    }
    ++p_;
    RValue_Copy(out, &made.value);
    return true;
  }

  CInstance* self_;
  bool ordered_;
  const char* p_;
  const char* end_;
  int32_t depth_ = 0;
  int32_t depth_left_;
  bool literal_stored_ = false;
  Local literal_;
  KeyCache keys_;
  std::string text_;     // an escaped string's decoded bytes
  std::string scratch_;  // a zero-terminated copy for the string makers
};

// Main thread only, as all script code.
uint64_t g_answered = 0;

}  // namespace

bool JsonsReader_Decode(CInstance* self, const RValue* state, bool ordered, RValue* result) {
  const RValue* text = JsonsState_Text(state);
  if (!JsonsText_IsRemembered(text)) return false;
  int32_t size = 0;
  const char* at = JsonsText_CharBytes(text, JsonsState_Pos(state), &size);
  if (at == nullptr) return false;
  Reader reader(self, ordered, at, text->str->text + text->str->length,
                JsonsDecode_DepthLeft());
  Local value;
  if (!reader.Value(&value.value)) return false;
  RValue_Free(result);
  RValue_Copy(result, &value.value);
  ++g_answered;
  return true;
}

uint64_t JsonsReader_Answered() { return g_answered; }
