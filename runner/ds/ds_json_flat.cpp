// The common shapes of a map's JSON text without a json-c tree: writing a
// map whose keys are all strings, and reading an object of plain scalar
// members into a new map. Anything else goes through the tree, so both give
// exactly what the tree would.
#include <json-c/json_object.h>

#include <charconv>
#include <cstring>
#include <string>

#include "runner/base/crc32.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/ds/ds_json.h"
#include "runner/ds/ds_lock.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "runner/ds/ds_value.h"

namespace {

// The text of a value as the writer writes JSON_EncodeValue's node: the
// common kinds here, the rest (marked structures, arrays, structs, wide
// integers, pointers) through their nodes.
void WriteValue(const RValue* value, std::string* out) {
  switch (value->kind) {
    case KIND_NUMBER:
      JSON_WriteDouble(value->real, out);
      return;
    case KIND_INT32: {
      char text[16];
      out->append(text, std::to_chars(text, text + sizeof text, value->i32).ptr);
      return;
    }
    case KIND_BOOL:
      out->append(value->real != 0.0 ? "true" : "false");
      return;
    case KIND_STRING: {
      const char* text = value->str != nullptr && value->str->text != nullptr ? value->str->text : "";
      JSON_WriteString(text, std::strlen(text), out);
      return;
    }
    default: {
      json_object* node = JSON_EncodeValue(value);
      JSON_WriteText(node, out);
      json_object_put(node);
      return;
    }
  }
}

// A cursor over the text that accepts only what json-c reads the same way;
// any doubt makes the whole text go to json-c.
class FlatReader {
 public:
  explicit FlatReader(const char* text) : at_(text) {}

  void SkipSpace() {
    while (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t') ++at_;
  }
  bool Take(char c) {
    if (*at_ != c) return false;
    ++at_;
    return true;
  }
  char Peek() const { return *at_; }

  // A string after its opening quote, into a new record: bytes from 32 up
  // and the one-letter escapes; \u and raw control bytes are left to json-c.
  RefCountedString* String() {
    const char* start = at_;
    while (static_cast<unsigned char>(*at_) >= 32 && *at_ != '"' && *at_ != '\\') ++at_;
    if (*at_ == '"') {
      const size_t length = size_t(at_ - start);
      ++at_;
      return Record(start, length);
    }
    if (*at_ != '\\') return nullptr;
    scratch_.assign(start, size_t(at_ - start));
    for (;;) {
      const auto c = static_cast<unsigned char>(*at_++);
      if (c == '"') return Record(scratch_.data(), scratch_.size());
      if (c < 32) return nullptr;
      if (c != '\\') {
        scratch_.push_back(char(c));
        continue;
      }
      switch (*at_++) {
        case '"': scratch_.push_back('"'); break;
        case '\\': scratch_.push_back('\\'); break;
        case '/': scratch_.push_back('/'); break;
        case 'b': scratch_.push_back('\b'); break;
        case 'f': scratch_.push_back('\f'); break;
        case 'n': scratch_.push_back('\n'); break;
        case 'r': scratch_.push_back('\r'); break;
        case 't': scratch_.push_back('\t'); break;
        default: return nullptr;
      }
    }
  }

  // A number in the strict JSON grammar, as json-c's node gives it to
  // JSON_ScalarToValue: integers through int64, others correctly rounded
  // (as strtod). Integers of more than 18 digits and results out of range
  // are left to json-c.
  bool Number(double* out) {
    const char* start = at_;
    const bool negative = Take('-');
    const char* digits = at_;
    if (*at_ == '0') {
      ++at_;
    } else {
      while (IsDigit(*at_)) ++at_;
    }
    if (at_ == digits) return false;
    const char* digits_end = at_;
    const char* fraction = at_;
    const char* fraction_end = at_;
    if (Take('.')) {
      fraction = at_;
      if (!Digits()) return false;
      fraction_end = at_;
    }
    int32_t exponent = 0;
    bool exponent_negative = false;
    const bool scientific = *at_ == 'e' || *at_ == 'E';
    if (scientific) {
      ++at_;
      if (*at_ == '+' || *at_ == '-') exponent_negative = *at_++ == '-';
      if (!IsDigit(*at_)) return false;
      for (; IsDigit(*at_); ++at_) {
        if (exponent < 100000) exponent = exponent * 10 + (*at_ - '0');
      }
    }
    if (fraction == fraction_end && !scientific) {
      if (digits_end - digits > 18) return false;
      int64_t whole = 0;
      for (const char* d = digits; d < digits_end; ++d) whole = whole * 10 + (*d - '0');
      *out = double(negative ? -whole : whole);
      return true;
    }
    // Up to 2^53 with a power of ten up to 10^22, both exact, one rounding
    // gives the correctly rounded result; other numbers take the long way.
    if ((digits_end - digits) + (fraction_end - fraction) <= 19) {
      uint64_t mantissa = 0;
      for (const char* d = digits; d < digits_end; ++d) mantissa = mantissa * 10 + uint64_t(*d - '0');
      for (const char* d = fraction; d < fraction_end; ++d) mantissa = mantissa * 10 + uint64_t(*d - '0');
      const int32_t scale =
          (exponent_negative ? -exponent : exponent) - int32_t(fraction_end - fraction);
      if (mantissa <= (uint64_t(1) << 53) && scale >= -22 && scale <= 22) {
        const auto m = double(mantissa);
        const double value = scale < 0 ? m / kPowersOfTen[-scale] : m * kPowersOfTen[scale];
        *out = negative ? -value : value;
        return true;
      }
    }
    const std::from_chars_result read = std::from_chars(start, at_, *out);
    return read.ec == std::errc() && read.ptr == at_;
  }

  // The word's letters exactly (json-c takes other spellings too).
  bool Word(const char* word) {
    const size_t length = std::strlen(word);
    if (std::strncmp(at_, word, length) != 0) return false;
    at_ += length;
    return true;
  }

 private:
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  bool Digits() {
    const char* start = at_;
    while (IsDigit(*at_)) ++at_;
    return at_ != start;
  }

  static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

  static RefCountedString* Record(const char* text, size_t length) {
    RefCountedString* record = RefCountedString_Alloc(int32_t(length));
    std::memcpy(record->text, text, length);
    record->text[length] = '\0';
    return record;
  }

  const char* at_;
  std::string scratch_;
};

// One member's value; false leaves the text to json-c. What follows it is
// checked by the caller: json-c's scanner would take more than a comma, a
// closing brace or white space into a number or word.
bool ReadValue(FlatReader* reader, RValue* value) {
  const char first = reader->Peek();
  if (reader->Take('"')) {
    RefCountedString* text = reader->String();
    if (text == nullptr) return false;
    int64_t number = 0;
    if (JSON_ReadInt64Form(text->text, &number)) {
      RefCountedString_Release(text);
      RValue_SetInt64(value, number);
    } else {
      value->str = text;
      value->flags = 0;
      value->kind = KIND_STRING;
    }
    return true;
  }
  bool read = false;
  if (first == '-' || (first >= '0' && first <= '9')) {
    double number = 0;
    read = reader->Number(&number);
    RValue_SetReal(value, number);
  } else if (first == 't' || first == 'f') {
    read = reader->Word(first == 't' ? "true" : "false");
    RValue_SetReal(value, first == 't' ? 1.0 : 0.0);
  } else if (first == 'n') {
    read = reader->Word("null");
    RValue_SetPtr(value, nullptr);
  }
  return read;
}

// The hashes met so far in one text, folded to bits: a key whose bit is
// clear is new to the map being read, so its chain need not be searched.
class SeenHashes {
 public:
  bool TestAndSet(uint32_t h) {
    // Bits above the bucket index: keys sharing a chain spread here.
    const uint32_t bit = (h >> 8) & (kBits - 1);
    const uint64_t mask = uint64_t(1) << (bit & 63);
    const bool seen = (words_[bit >> 6] & mask) != 0;
    words_[bit >> 6] |= mask;
    return seen;
  }

 private:
  static constexpr uint32_t kBits = 1 << 17;
  uint64_t words_[kBits / 64] = {};
};

// Whether the text past the closing brace leaves the object standing.
// json-c goes on through the white space SkipSpace skips and through
// comments, and stops at anything else (the end included), keeping the
// object. A '/' there starts a comment, which may be refused ("/", "/x")
// or not ("/*c*/", "//c"): that is left to json-c.
bool AfterTheObject(FlatReader* reader) {
  reader->SkipSpace();
  return reader->Peek() != '/';
}

// The members into the map; false at anything json-c would read otherwise
// or refuse.
bool ReadMembers(FlatReader* reader, CDS_Map* map) {
  SeenHashes seen;
  reader->SkipSpace();
  if (!reader->Take('{')) return false;
  reader->SkipSpace();
  if (reader->Take('}')) return AfterTheObject(reader);
  for (;;) {
    if (!reader->Take('"')) return false;
    ValueGuard key;
    ValueGuard value;
    RefCountedString* name = reader->String();
    if (name == nullptr) return false;
    key.value.str = name;
    key.value.flags = 0;
    key.value.kind = KIND_STRING;
    reader->SkipSpace();
    if (!reader->Take(':')) return false;
    reader->SkipSpace();
    if (!ReadValue(reader, &value.value)) return false;
    const uint32_t h = Crc32_Update(0xFFFFFFFFu, name->text, name->length);
    // A repeated name keeps its first place and takes the later value, as
    // in json-c's object.
    CDS_MapPair* pair = seen.TestAndSet(h) ? map->FindHashed(h, &key.value) : nullptr;
    if (pair != nullptr) {
      DsValue_Store(&pair->value, &value.value);
    } else {
      map->AppendTaken(h, &key.value, &value.value);
    }
    reader->SkipSpace();
    if (reader->Take('}')) return AfterTheObject(reader);
    if (!reader->Take(',')) return false;
    reader->SkipSpace();
  }
}

}  // namespace

void JSON_WriteMap(const CDS_Map* map, std::string* out) {
  const size_t start = out->size();
  out->push_back('{');
  bool first = true;
  for (IntHashNode* node = IntHash_First(&map->hash); node != nullptr;
       node = IntHash_Next(&map->hash, node)) {
    const auto* pair = static_cast<const CDS_MapPair*>(node->value);
    if (RValue_Kind(&pair->key) != KIND_STRING) {
      // Keys written as their texts may meet: the tree settles which stays.
      out->resize(start);
      json_object* tree = JSON_EncodeMap(map);
      JSON_WriteText(tree, out);
      json_object_put(tree);
      return;
    }
    out->append(first ? " " : ", ", first ? 1 : 2);
    first = false;
    const RefCountedString* key = pair->key.str;
    const char* name = key != nullptr && key->text != nullptr ? key->text : "";
    JSON_WriteString(name, std::strlen(name), out);
    out->append(": ", 2);
    WriteValue(&pair->value, out);
  }
  out->append(" }", 2);
}

bool JSON_ReadFlatMap(const char* text, int32_t* handle) {
  if (std::strlen(text) > size_t(JSON_TEXT_LIMIT)) return false;
  auto* map = new CDS_Map();
  FlatReader reader(text);
  if (!ReadMembers(&reader, map)) {
    delete map;
    return false;
  }
  DsLock lock;
  *handle = DsMap_AllocIndex();
  DsTable_Of(DS_KIND_MAP)->slots[*handle] = map;
  return true;
}
