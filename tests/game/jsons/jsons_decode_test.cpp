// The decoder through jsons_decode and jsons_decode_safe: values, the
// exact parse errors with their character positions, the nesting bound,
// and no work buffer left after any failure.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include <utility>

#include "game/jsons/jsons_functions.h"
#include "game/jsons/jsons_ids.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/kk_object.h"
#include "tests/game/jsons/jsons_test_support.h"

namespace jsons_test {
namespace {

using JsonsDecodeTest = JsonsTest;

// description is the parse error's text, and position is its 1-based character position, both read
// back from the thrown value.
struct ErrorCase {
  const char* text;
  const char* description;
  double position;
};

TEST_F(JsonsDecodeTest, ParseErrorsCarryTheirTextAndCharacterPosition) {
  // Positions count characters from 1. An empty text ends at 1 and three spaces end at 4. In the
  // array case with the two-byte character, x is the 7th character though it is not the 7th byte.
  const ErrorCase cases[] = {
      // Driver and entry points.
      {"", "Unexpected end of string", 1},
      {"   ", "Unexpected end of string", 4},
      {"\xEF\xBB\xBF" "1", "Unexpected character", 1},  // a byte-order mark is no whitespace
      {"[\"\xC3\xA9\", x]", "Unexpected character", 7},  // characters, not bytes
      {"'a'", "Unexpected character", 1},
      {"N", "Unexpected character", 1},
      {"True", "Unexpected character", 1},
      // Objects and arrays.
      {"[,]", "Unexpected character", 2},
      {"[1 2]", "Expected , or ]", 4},
      {"{a", "Expected string key", 2},
      {"{\"a\" 1}", "Expected :", 6},
      {"{\"a\":}", "Unexpected character", 6},
      {"[", "Unexpected character", 2},
      {"{", "Expected string key", 2},
      {"{\"a\":1 \"b\"}", "Expected , or }", 8},
      {"[truex]", "Expected , or ]", 6},
      // Strings.
      {"\"\\x\"", "Invalid string escape sequence", 3},
      {"\"\\u12G4\"", "Invalid hex 12G4 in \\uxxxx string escape sequence", 3},
      {"\"\\u\"\"\"\"\"", "Invalid hex \"\"\"\" in \\uxxxx string escape sequence", 3},
      {"\"\\u0041", "Invalid \\uxxxx string escape sequence", 3},
      {"\"abc", "Expected \"", 4},
      {"\"", "Expected \"", 1},
      {"\"ab\\", "Expected \"", 4},
      // Numbers.
      {"1x", "Expecting a dot, e, E or a digit", 2},
      {"1.5x", "Expecting an e, E or a digit", 4},
      {"1ex", "Expecting a +, - or a digit", 3},
      {"1e+x", "Expecting a digit", 4},
      {"1e5x", "Expecting a digit", 4},
      {"- ", "Expecting a digit", 2},
      {"[2.]", "Expecting a digit", 4},
      {"2.", "Unexpected end of real", 2},
      {"-", "Unexpected end of real", 1},
      {"1e", "Unexpected end of real", 2},
      {"1e+", "Unexpected end of real", 3},
      // Literals.
      {"tRue", "Unexpected character in bool", 1},
      {"tru", "Unexpected character in bool", 1},
      {"[nil]", "Unexpected character in null", 2},
  };
  // Every case runs through both entry points, which must agree. After each throw, no work buffer
  // may remain.
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.text);
    for (CompiledScriptFunction decode : {Jsons_Decode, Jsons_DecodeSafe}) {
      RValue thrown = Throws(decode, {Str(c.text)});
      EXPECT_EQ(Description(thrown), c.description);
      EXPECT_EQ(Position(thrown), c.position);
      RValue_Free(&thrown);
      EXPECT_EQ(LiveBuffers(), 0);
    }
  }
}

TEST_F(JsonsDecodeTest, NumbersAndLiterals) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"0", 0},         {"007", 7},        {"+5", 5},      {"1.5e3", 1500},    {"1E+2", 100},
      {"1e-2", 0.01},   {"9007199254740993", 9007199254740992.0}, {"1e400", INFINITY},
      {" \t\n12 ", 12}, {"\xC2\xA0\xE3\x80\x80" "3", 3},
  };
  // Leading zeros, a plus sign and non-ASCII whitespace are accepted. 9007199254740993 is 2^53 + 1
  // and rounds to 9007199254740992, and 1e400 overflows to infinity.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RValue value = Call(Jsons_Decode, {Str(c.text)});
    ASSERT_EQ(RValue_Kind(&value), KIND_NUMBER);
    EXPECT_EQ(value.real, c.value);
    RValue_Free(&value);
  }
  // -0 must keep its sign bit, which an equality test against 0 could not show.
  RValue negative_zero = Call(Jsons_Decode, {Str("-0")});
  EXPECT_TRUE(std::signbit(negative_zero.real));
  // truex still reads as true: the literal ends after its four characters and the rest is trailing
  // text. Bools carry 1 or 0 in real.
  for (const char* text : {"true", "truex", "false"}) {
    RValue value = Call(Jsons_Decode, {Str(text)});
    EXPECT_EQ(RValue_Kind(&value), KIND_BOOL) << text;
    EXPECT_EQ(value.real, text[0] == 't' ? 1 : 0) << text;
  }
  // null decodes to an undefined value.
  RValue null = Call(Jsons_Decode, {Str("null")});
  EXPECT_EQ(RValue_Kind(&null), KIND_UNDEFINED);
}

// Every number reads as `real` reads its text, strtod's correctly rounded
// double: short and long mantissas, leading zeros, fractions and exponents
// near and past the powers of ten a double holds exactly.
TEST_F(JsonsDecodeTest, NumbersGiveStrtodsDoubleBitForBit) {
  // The fixed seed makes the 3000 generated numbers the same on every run: up to 18 whole and 18
  // fraction digits, an optional sign, and an optional exponent of 0 to 39 after e or E-.
  std::mt19937 random(2026);
  std::vector<std::string> numbers = {"0.1", "0.3", "1e23", "8.98846567431158e307",
                                      "2.2250738585072011e-308", "123456789012345.6e-7",
                                      "999999999999999", "9999999999999999", "0.0000001e-15"};
  for (int32_t i = 0; i < 3000; ++i) {
    std::string text = random() % 4 == 0 ? "-" : (random() % 8 == 0 ? "+" : "");
    const int32_t whole = 1 + int32_t(random() % 18);
    for (int32_t d = 0; d < whole; ++d) text += char('0' + random() % 10);
    if (random() % 2 == 0) {
      text += '.';
      const int32_t fraction = 1 + int32_t(random() % 18);
      for (int32_t d = 0; d < fraction; ++d) text += char('0' + random() % 10);
    }
    if (random() % 2 == 0) {
      text += random() % 2 == 0 ? "e" : "E-";
      text += std::to_string(random() % 40);
    }
    numbers.push_back(text);
  }
  // All numbers go into one array ending in a trailing comma, which the decoder accepts.
  std::string json = "[";
  for (const std::string& n : numbers) json += n + ",";
  json += "]";
  RValue array = Call(Jsons_Decode, {Str(json.c_str())});
  ASSERT_EQ(RValue_Kind(&array), KIND_ARRAY);
  ASSERT_EQ(array.arr->length, int32_t(numbers.size()));
  for (size_t i = 0; i < numbers.size(); ++i) {
    // strtod is the reference. memcmp compares the bit patterns, so a -0 read as 0 would fail.
    const double expected = std::strtod(numbers[i].c_str(), nullptr);
    const double got = array.arr->items[i].real;
    EXPECT_EQ(std::memcmp(&expected, &got, sizeof got), 0) << numbers[i] << " gave " << got;
  }
  RValue_Free(&array);
}

TEST_F(JsonsDecodeTest, StringEscapes) {
  struct Case {
    const char* text;
    const char* value;
  } cases[] = {
      {"\"abc\"", "abc"},
      {"\"\"", ""},
      {"\"\\n\\r\\t\\b\\f\\v\\a\"", "\n\r\t\b\f\v\a"},
      {"\"\\\"\\'\\\\\\/\"", "\"'\\/"},
      {"\"\\u0041\\u0061\\u00E9\\u00e9\\u20AC\"", "Aa\xC3\xA9\xC3\xA9\xE2\x82\xAC"},
      {"\"a\\u0000b\"", "ab"},
      {"\"\\uD83D\\uDE00\"", "\xED\xA0\xBD\xED\xB8\x80"},  // no surrogate pairing
      {"\"a\nb\tc\"", "a\nb\tc"},
      {"\"0123456789012345678901234567890123456789012345678901234567890123456789\"",
       "0123456789012345678901234567890123456789012345678901234567890123456789"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RValue value = Call(Jsons_Decode, {Str(c.text)});
    EXPECT_EQ(TextOf(value), c.value);
    RValue_Free(&value);
  }
}

TEST_F(JsonsDecodeTest, ObjectsAndArrays) {
  // Trailing commas after the last item are accepted in both arrays and objects, so this array has
  // 4 items.
  RValue array = Call(Jsons_Decode, {Str("[1, [ ], {\"k\": \"v\",}, 2,]")});
  ASSERT_EQ(RValue_Kind(&array), KIND_ARRAY);
  ASSERT_EQ(array.arr->length, 4);
  EXPECT_EQ(array.arr->items[0].real, 1);
  EXPECT_EQ(RValue_Kind(&array.arr->items[1]), KIND_ARRAY);
  ASSERT_EQ(RValue_Kind(&array.arr->items[2]), KIND_OBJECT);
  // A repeated key leaves one member, and its value is the later one.
  RValue names = Call(Jsons_Decode, {Str("{\"b\": 1, \"a\": 2, \"b\": 3}")});
  ASSERT_EQ(RValue_Kind(&names), KIND_OBJECT);
  EXPECT_EQ(RValue_ToReal(names.obj->FindMemberByName("b")), 3);  // the last value
  EXPECT_EQ(RValue_ToReal(names.obj->FindMemberByName("a")), 2);
  RValue_Free(&array);
  RValue_Free(&names);
}

TEST_F(JsonsDecodeTest, SafeFormKeepsKeyOrderInJsonStructsAtEveryDepth) {
  RValue decoded = Call(Jsons_DecodeSafe, {Str("[{\"z\": {\"y\": 1, \"x\": 2}, \"a\": 0, \"z\": 5}]")});
  ASSERT_EQ(RValue_Kind(&decoded), KIND_ARRAY);
  RValue outer = decoded.arr->items[0];
  ASSERT_EQ(RValue_Kind(&outer), KIND_OBJECT);
  EXPECT_STREQ(outer.obj->class_name, "vsl_Script_JsonStruct");
  RValue keys = CallMember(outer, jsons_id::kKeys, {});
  ASSERT_EQ(keys.arr->length, 2);  // the repeated key keeps its first place
  EXPECT_EQ(TextOf(keys.arr->items[0]), "z");
  EXPECT_EQ(TextOf(keys.arr->items[1]), "a");
  // get answers the later value, 5, even though the key kept its first place in the order.
  RValue z = CallMember(outer, jsons_id::kGet, {Str("z")});
  EXPECT_EQ(z.real, 5);
  RValue_Free(&keys);
  RValue_Free(&decoded);
}

TEST_F(JsonsDecodeTest, NestingIsBoundedAtTheOpeningBracketPosition) {
  // 512 nested arrays still decode.
  std::string deep(512, '[');
  deep += std::string(512, ']');
  RValue fine = Call(Jsons_Decode, {Str(deep.c_str())});
  EXPECT_EQ(RValue_Kind(&fine), KIND_ARRAY);
  RValue_Free(&fine);

  // The object counts as one level, so its 512th bracket opens level 513, one more than the text
  // above used. The error names that bracket's position: 6 + 511 = 517.
  std::string deeper(600, '[');
  for (CompiledScriptFunction decode : {Jsons_Decode, Jsons_DecodeSafe}) {
    RValue thrown = Throws(decode, {Str(("{\"k\":" + deeper).c_str())});
    EXPECT_EQ(Description(thrown), "Nesting too deep");
    EXPECT_EQ(Position(thrown), 6 + 511);
    RValue_Free(&thrown);
  }
}

TEST_F(JsonsDecodeTest, TrailingTextAfterTheFirstValueIsIgnored) {
  // Each text decodes to what its first value alone decodes to.
  const std::pair<const char*, const char*> cases[] = {
      {"[1]]", "[1]"}, {"{} {}", "{}"}, {"\"a\" x", "\"a\""}};
  // Encoding each decoded value lets a text with trailing content be compared with its first value
  // decoded alone.
  const auto encoded = [&](const char* text) {
    RValue json = Call(Jsons_Encode, {Call(Jsons_Decode, {Str(text)})});
    std::string out = TextOf(json);
    RValue_Free(&json);
    return out;
  };
  for (const auto& [text, alone] : cases) EXPECT_EQ(encoded(text), encoded(alone)) << text;
}

}  // namespace
}  // namespace jsons_test
