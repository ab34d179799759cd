// The decoder reads the text of an entry point in place and any other text
// through the string builtins: both roads give the same values and the same
// parse errors at the same character positions.
#include <cstdint>
#include <cstring>
#include <random>
#include <functional>
#include <string>

#include "game/jsons/jsons_decoder.h"
#include "game/jsons/jsons_functions.h"
#include "game/jsons/jsons_ids.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/kk_object.h"
#include "tests/game/jsons/jsons_test_support.h"

namespace jsons_test {
namespace {

// Which road an entry point's text must take: the one-pass reader, or the
// character-wise decoder after the reader gave the text back.
enum class Road { kOnePass, kCharacters, kEither };

class JsonsDecodePathsTest : public JsonsTest {
 protected:
  // (Call and Throws take the arguments' references.)
  // The value decoded with the parse state made here, on the first
  // character: the text is no entry point's.
  RValue Direct(const char* text, bool ordered, bool expect_throw) {
    RValue state = ParseState(text);
    RValue flag;
    RValue_SetBool(&flag, ordered);
    return expect_throw ? Throws(Jsons_DecodeSubcontent, {state, flag})
                        : Call(Jsons_DecodeSubcontent, {state, flag});
  }

  // A parse state over the text, on its first character.
  RValue ParseState(const char* text) {
    RValue state;
    RValue_SetUndefined(&state);
    RValue_SetNewObject(&state);
    RValue str = Str(text);
    RValue first = Num(1);
    RValue_Copy(state.obj->GetMemberSlotForWrite(jsons_id::kStr), &str);
    RValue_Copy(state.obj->GetMemberSlotForWrite(jsons_id::kPos), &first);
    RValue_Free(&str);
    return state;
  }

  // The value decoded, or the parse exception thrown (caught).
  RValue Attempt(const std::function<RValue()>& decode, bool* threw) {
    *threw = false;
    try {
      return decode();
    } catch (KKVSLException& e) {
      *threw = true;
      return e.value;
    }
  }

  // Exactly the same value: kinds, the bits of numbers, the bytes of
  // strings, arrays item by item, structs by class, prototype and their
  // member names in the struct's own order.
  void ExpectSame(const RValue& a, const RValue& b, const std::string& where) {
    ASSERT_EQ(RValue_Kind(&a), RValue_Kind(&b)) << where;
    switch (RValue_Kind(&a)) {
      case KIND_NUMBER:
      case KIND_BOOL: {
        uint64_t x = 0, y = 0;
        std::memcpy(&x, &a.real, sizeof x);
        std::memcpy(&y, &b.real, sizeof y);
        EXPECT_EQ(x, y) << where << ": " << a.real << " and " << b.real;
        break;
      }
      case KIND_STRING:
        EXPECT_EQ(TextOf(a), TextOf(b)) << where;
        break;
      case KIND_ARRAY:
        ASSERT_EQ(a.arr->length, b.arr->length) << where;
        EXPECT_EQ(a.arr->owner, b.arr->owner) << where;
        for (int32_t i = 0; i < a.arr->length; ++i) {
          ExpectSame(a.arr->items[i], b.arr->items[i], where + "[" + std::to_string(i) + "]");
        }
        break;
      case KIND_OBJECT: {
        EXPECT_STREQ(a.obj->class_name, b.obj->class_name) << where;
        EXPECT_EQ(a.obj->prototype, b.obj->prototype) << where;
        RValue names_a = Names(a), names_b = Names(b);
        ASSERT_EQ(names_a.arr->length, names_b.arr->length) << where;
        for (int32_t i = 0; i < names_a.arr->length; ++i) {
          const std::string name = TextOf(names_a.arr->items[i]);
          EXPECT_EQ(name, TextOf(names_b.arr->items[i])) << where;
          const RValue* x = a.obj->FindMemberByName(name.c_str());
          const RValue* y = b.obj->FindMemberByName(name.c_str());
          ASSERT_TRUE(x != nullptr && y != nullptr) << where << "." << name;
          ExpectSame(*x, *y, where + "." + name);
        }
        RValue_Free(&names_a);
        RValue_Free(&names_b);
        break;
      }
      default:
        break;
    }
  }

  RValue Names(const RValue& object) {
    RValue copy;
    RValue_SetUndefined(&copy);
    RValue_Copy(&copy, &object);
    return Builtin("variable_struct_get_names", {copy});
  }

  // Both roads over one text: the same value, or the same exception; the
  // entry point's text went the road given.
  void ExpectSameRoads(const std::string& text, bool ordered, Road road = Road::kEither) {
    CompiledScriptFunction entry = ordered ? Jsons_DecodeSafe : Jsons_Decode;
    bool in_place_threw = false, direct_threw = false;
    const uint64_t answered_before = JsonsReader_Answered();
    RValue in_place = Attempt([&] { return Call(entry, {Str(text.c_str())}); }, &in_place_threw);
    const uint64_t answered = JsonsReader_Answered() - answered_before;
    // The direct road starts on the first character; the entry point
    // seeks it first.
    const size_t first = text.find_first_not_of(" \t\n\v\f\r");
    const std::string from = first == std::string::npos ? text : text.substr(first);
    RValue direct = DirectTry(from.c_str(), ordered, &direct_threw);
    const std::string where = "text " + text + (ordered ? " (safe)" : "");
    if (road != Road::kEither) {
      EXPECT_EQ(answered, road == Road::kOnePass ? 1u : 0u)
          << where << ": answered by the "
          << (answered != 0 ? "one-pass reader" : "character-wise decoder");
    }
    if (first != std::string::npos && uint8_t(text[first]) >= 0x80) {
      // Whitespace beyond ASCII: only the entry point skips it.
    } else if (first == std::string::npos) {
      EXPECT_TRUE(in_place_threw) << where;
    } else {
      ASSERT_EQ(in_place_threw, direct_threw) << where;
      if (in_place_threw) {
        EXPECT_EQ(Description(in_place), Description(direct)) << where;
        EXPECT_EQ(Position(in_place), Position(direct) + double(first)) << where;
      } else {
        ExpectSame(in_place, direct, where);
      }
    }
    RValue_Free(&in_place);
    RValue_Free(&direct);
    EXPECT_EQ(LiveBuffers(), 0) << where;
  }

  // Direct, with what it throws given back rather than checked.
  RValue DirectTry(const char* text, bool ordered, bool* threw) {
    RValue state = ParseState(text);
    RValue flag;
    RValue_SetBool(&flag, ordered);
    return Attempt([&] { return Call(Jsons_DecodeSubcontent, {state, flag}); }, threw);
  }

  // A well-formed JSON text of random shape, with keys from a few shapes.
  static std::string Generated(std::mt19937& random, int32_t depth) {
    const char* const keys[] = {"\"hours\"", "\"minutes\"", "\"x\"", "\"n\\u0041\"",
                                "\"\xC3\xA9\"", "\"k\"", "\"\""};
    const char* const scalars[] = {"0", "-0", "1.25", "3e-7", "42", "\"s\"", "\"t\\n\"",
                                   "true", "false", "null", "-12.5E+2", "\"\xE2\x82\xAC\""};
    const uint32_t pick = random() % (depth < 4 ? 5 : 2);
    if (pick < 2) return scalars[random() % std::size(scalars)];
    const bool object = pick == 2;
    std::string text = object ? "{" : "[";
    const int32_t count = int32_t(random() % 5);
    for (int32_t i = 0; i < count; ++i) {
      if (i > 0) text += random() % 4 == 0 ? " , " : ",";
      if (object) text += std::string(keys[random() % std::size(keys)]) + ":";
      text += Generated(random, depth + 1);
    }
    if (count > 0 && random() % 6 == 0) text += ",";
    return text + (object ? "}" : "]");
  }

  std::string Encoded(const RValue& value) {
    RValue copy;
    RValue_SetUndefined(&copy);
    RValue_Copy(&copy, &value);
    RValue text = Call(Jsons_Encode, {copy});
    std::string out = TextOf(text);
    RValue_Free(&text);
    return out;
  }
};

// Texts starting on their value (the direct road starts there), with
// non-ASCII characters in strings, around numbers and as whitespace.
const char* const kValues[] = {
    "[1, 2.5e3,-0.25 ,+7\xC2\xA0,\"\xC3\xA9t\xC3\xA9\"]",
    "{\"a\":{\"b\":[true,false,null]},\"\xE2\x82\xAC\" : \"x\\u20ACy\\n\\\"\"}",
    "\"\\u0041\\u00e9\\t\\/\\\\\"",
    ("[\xE3\x80\x80" "1\xE2\x80\xA8,\t{} ,[ ] ]"),
    "123\xE3\x80\x80",
};

const char* const kErrors[] = {
    "[\"\xC3\xA9\", x]", "[1 2]",     "{\"a\" 1}",  "\"\\x\"",   "\"\\u12G4\"",
    "\"\\u0041",         "\"ab\xC3\xA9", "1.5x",     "1e\xC3\xA9", "[2.]",
    "tRue",              "[nil]",     "{\"a\":1 \"b\"}",
};

TEST_F(JsonsDecodePathsTest, InPlaceAndBuiltinReadsAgree) {
  for (const bool ordered : {false, true}) {
    CompiledScriptFunction entry = ordered ? Jsons_DecodeSafe : Jsons_Decode;
    for (const char* text : kValues) {
      SCOPED_TRACE(text);
      RValue in_place = Call(entry, {Str(text)});
      RValue direct = Direct(text, ordered, false);
      EXPECT_EQ(Encoded(in_place), Encoded(direct));
      RValue_Free(&in_place);
      RValue_Free(&direct);
    }
    for (const char* text : kErrors) {
      SCOPED_TRACE(text);
      RValue in_place = Throws(entry, {Str(text)});
      RValue direct = Direct(text, ordered, true);
      EXPECT_EQ(Description(in_place), Description(direct));
      EXPECT_EQ(Position(in_place), Position(direct));
      RValue_Free(&in_place);
      RValue_Free(&direct);
      EXPECT_EQ(LiveBuffers(), 0);
    }
  }
}

// Texts the one-pass reader finishes: numbers of every form, escapes in
// strings, repeated keys and shapes, keys that name builtin variables,
// characters whose bytes hide a quotation mark.
const char* const kOnePassTexts[] = {
    "0", "-0", "+0.5", "007", "1e400", "-1e-400", "123456789012345678", "0.1", "2.5E-3",
    "9007199254740993", "1.7976931348623157e308", "4.9e-324", "1234567.8901234567e-5",
    "0.000000000000000000000000123", "1e22", "1e23", "12345678901234.5e10",
    "[1,2,3,]", "[ ]", "{ }", "{\"a\":1,}", "[[[]],[{}]]",
    "{\"x\":1,\"id\":2,\"depth\":3,\"a b\":4}",
    "[{\"k\":1,\"j\":[true,false,null]},{\"k\":2,\"j\":[]},{\"j\":3,\"k\":4}]",
    "{\"k\":1,\"k\":2}", "\"a\\tb\\/c\\\\\"", "\"\xC3\"x\"", "[\"\xE2\x82\"\",1]",
    "\"\xF0\x9F\x98\x80\"", "{\"\xC3\xA9\":\"\xC3\xA9\"}",
};

// Texts it hands back to the character-wise decoder: a \u escape (in a
// key among other escapes), a character beyond ASCII outside a string, and
// each error and way of ending too soon.
const char* const kCharacterTexts[] = {
    "{\"\\n\":1,\"\\u0041\":2,\"q\\\"\":3}", "[1\xC2\xA0,2]", "{\"a\"\xE3\x80\x80:1}",
    "[1,2", "{\"a\":1", "{\"a\"", "\"abc", "[tru]", "[nul]", "[1.]", "[1e]", "[-]",
    "[01x]", "{1:2}", "[1:2]", "{\"a\":1:}", "[\"\\q\"]", "[\"\\u00\"]", "\"\\",
    "[1,,2]", "{,}", "[\xEF\xBB\xBF]", "{\"a\":[1,{\"b\":2]}}", "[1}", "{\"a\":1]",
};

TEST_F(JsonsDecodePathsTest, OnePassReaderAndCharacterRoadAgreeExactly) {
  for (const bool ordered : {false, true}) {
    for (const char* text : kOnePassTexts) ExpectSameRoads(text, ordered, Road::kOnePass);
    for (const char* text : kCharacterTexts) ExpectSameRoads(text, ordered, Road::kCharacters);
  }
}

// Random texts built from pieces of JSON, most of them well formed.
TEST_F(JsonsDecodePathsTest, RandomTextsAgreeOnBothRoads) {
  const char* const pieces[] = {
      "{", "}", "[", "]", ",", ":", " ", "\n", "\"k\"", "\"name\"", "\"x\"", "\"\\u0041\"",
      "\"a\\\"b\"", "\"\xC3\xA9\"", "0", "-1.5e3", "007", "+2", "1e400", "0.1", "true",
      "null", "fals", "\xC2\xA0", "\"\\x\"", "12345678901234567890", "-", "."};
  std::mt19937 random(91);
  for (int32_t round = 0; round < 400; ++round) {
    std::string text;
    if (round % 2 == 0) {
      text = Generated(random, 0);
      // Now and then one piece in place of another byte.
      if (round % 8 == 0 && !text.empty()) {
        text[random() % text.size()] = pieces[random() % std::size(pieces)][0];
      }
    } else {
      const int32_t count = 1 + int32_t(random() % 12);
      for (int32_t i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
    }
    ExpectSameRoads(text, round % 3 == 0);
  }
}

}  // namespace
}  // namespace jsons_test
