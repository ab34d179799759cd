// The JSON builtins through the builtin table: the written texts, the value
// mapping both ways, decode's wrapping, cycles, and hostile texts.
#include "runner/ds/ds_json.h"

#include <gtest/gtest.h>
#include <json-c/json_object.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_object.h"
#include "runner/ds/builtins_json.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_list.h"
#include "runner/ds/ds_map.h"
#include "tests/ds/ds_test_support.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_test_support.h"

namespace {

using namespace test_support;

class DsJsonTest : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    // Struct members are named through the variable names of a game.
    g_GameHeaderFlags.bytecode_format = 17;
    Code_Variable_Init(0, 0);
    // Registers the json rows that CallRow and CallReal look up by name.
    JsonBuiltins_Register();
  }

  static std::string Text(const char* builtin, RValue argument) {
    RValue result = CallRow(builtin, {argument});
    std::string text = TextOf(result);
    RValue_Free(&result);
    return text;
  }
  static std::string Stringify(RValue value) { return Text("json_stringify", value); }
  static std::string Encode(int32_t map) { return Text("json_encode", Real(map)); }
  static int32_t Decode(RValue argument) { return int32_t(CallReal("json_decode", {argument})); }

  // The value stored under a string key, or null.
  static const RValue* At(int32_t map, const char* key) {
    RValue k = String(key);
    const CDS_MapPair* pair = DsMap_Get(map)->Find(&k);
    RValue_Free(&k);
    return pair != nullptr ? &pair->value : nullptr;
  }
  static CDS_List* ListAt(const RValue* marked) {
    // A nested list is stored as a number whose kind also carries DS_MARK_LIST, and the number's
    // value is the handle, used here as an index into the list table's slots.
    EXPECT_EQ(marked->kind, KIND_NUMBER | DS_MARK_LIST);
    return static_cast<CDS_List*>(Lists()->slots[int32_t(marked->real)]);
  }
  static void AddMarked(int32_t map, const char* key, int32_t handle, uint32_t mark) {
    RValue k = String(key);
    RValue v = Real(handle);
    // ORing the mark into the kind is what turns a plain handle number into a nested map or list
    // for the encoder.
    v.kind |= mark;
    DsMap_Get(map)->Add(&k, &v);
    RValue_Free(&k);
  }
};

TEST_F(DsJsonTest, ValuesWriteTheirTexts) {
  auto* function = JS_NewNativeFunction(
      [](RValue&, CInstance*, CInstance*, int32_t, RValue*) {}, 0, false);
  KKObjectBase* with_method = NewPlain();
  RValue method = ObjectValue(function);
  with_method->AddValueMember("f", &method, JS_PROPERTY_DEFAULT);
  with_method->AddRealMember("n", 2, JS_PROPERTY_DEFAULT);
  RefDynamicArrayOfRValue* array = Array_New();
  RValue array_value = ArrayValue(array);
  RValue one = Real(1);
  RValue x = String("x");
  Array_SetElement(&array_value, &one, nullptr, 0);
  Array_SetElement(&array_value, &x, nullptr, 1);
  RValue_Free(&x);

  RValue pointer;
  RValue_SetPtr(&pointer, reinterpret_cast<void*>(uintptr_t(0xABCDEF)));
  RValue null_pointer;
  RValue_SetPtr(&null_pointer, nullptr);
  struct Case {
    RValue value;
    const char* text;
  };
  // Doubles are written with 32 significant digits and get ".0" when the text has no point (5
  // gives "5.0"). NaN and the infinities are written as strings. Int64 values inside the int32
  // range come out like doubles, while one past 2^53 is written as an "@i64@" hex string. Pointers
  // appear as 16 hex digits, and a null pointer as null. The method member f is left out of the
  // struct, only n is written, and 0x7f passes through unescaped.
  Case cases[] = {
      {Real(5), "5.0"},
      {Real(0.1), "0.10000000000000000555111512312578"},
      {Real(1e300), "1.0000000000000000525047602552044e+300"},
      {Real(1e21), "1000000000000000000000.0"},
      {Real(std::nan("")), "\"nan\""},
      {Real(std::numeric_limits<double>::infinity()), "\"infinity\""},
      {Real(-std::numeric_limits<double>::infinity()), "\"-infinity\""},
      {Int64((int64_t(1) << 53) + 1), "\"@i64@20000000000001$i64$\""},
      {Int64(-1), "-1"},
      {Int64(2147483647), "2147483647.0"},
      {Int64(-2147483648LL), "-2147483648.0"},
      {Int64(INT64_MAX), "\"@i64@7fffffffffffffff$i64$\""},
      {Int32(7), "7"},
      {Bool(true), "true"},
      {Undefined(), "null"},
      {pointer, "\"0000000000ABCDEF\""},
      {null_pointer, "null"},
      {String("a\"b\\c/d\b\t\n\r\f\x01\x7f"),
       "\"a\\\"b\\\\c\\/d\\b\\t\\n\\r\\u000c\\u0001\x7f\""},
      {ObjectValue(with_method), "{ \"n\": 2.0 }"},
      {array_value, "[ 1.0, \"x\" ]"},
      {ArrayValue(Array_New()), "[ ]"},
  };
  // Stringify receives a copy of each case, and every original is released once after the loop.
  for (const Case& c : cases) {
    RValue value;
    RValue_CopyConstruct(&value, &c.value);
    EXPECT_EQ(Stringify(value), c.text) << c.text;
  }
  for (Case& c : cases) RValue_Free(&c.value);
}

// Numbers that are multiples of 2^-10 below 2^53 are written without
// printf; the text stays what "%.32g" (and ".0" without a point) gives, at
// the edges of that range and past them.
TEST(JsonWriteDoubleTest, WritesWhatThirtyTwoDigitsOfPrintfWrite) {
  std::vector<double> numbers = {0.0, -0.0, 1.0, -1.0, 0.5, -2.5, 1023.9990234375,
                                 0.0009765625, -0.0009765625, 0.00048828125, 0.1, 1.0 / 3,
                                 9007199254740991.0, -9007199254740991.0, 9007199254740992.0,
                                 4503599627370495.5, 1e15 + 0.125, 123456.75, 1e21, 1e-5,
                                 5e-324, 1.7976931348623157e308};
  // Adds 20000 values in steps of 0.5 from -5000, all multiples of 2^-10.
  for (int i = 0; i < 20000; ++i) numbers.push_back(i * 0.5 - 5000);
  // Adds multiples of 1/1024 scaled by i, spread over a wide range so that some go past the 2^53
  // edge.
  for (int i = 1; i < 3000; ++i) numbers.push_back(double(i * 7919 % 1048576) / 1024.0 * i);
  for (double number : numbers) {
    char text[64];
    std::snprintf(text, sizeof text, "%.32g", number);
    std::string expected = text;
    // For example, 1e21 prints as 22 digits with no point under %.32g, so the expected text
    // becomes "1000000000000000000000.0".
    if (expected.find('.') == std::string::npos) expected += ".0";
    std::string written;
    JSON_WriteDouble(number, &written);
    EXPECT_EQ(written, expected);
  }
}

TEST_F(DsJsonTest, MapsWriteTheirMembersWithNestedStructuresAndKeysAsText) {
  const int32_t map = DsMap_Create();
  // An empty map writes "{ }", and members are written as "key": value with a space after the
  // colon.
  EXPECT_EQ(Encode(map), "{ }");
  DsMap_AddReal(map, "a", 1);
  EXPECT_EQ(Encode(map), "{ \"a\": 1.0 }");

  const int32_t list = DsList_Create();
  RValue one = Real(1);
  RValue x = String("x");
  DsList_Get(list)->Add(&one);
  DsList_Get(list)->Add(&x);
  RValue_Free(&x);
  const int32_t other = DsMap_Create();
  AddMarked(other, "l", list, DS_MARK_LIST);
  EXPECT_EQ(Encode(other), "{ \"l\": [ 1.0, \"x\" ] }");

  // Keys that are not strings are written as their text; two keys of the
  // same text leave one member, the later pair's, at the end.
  const int32_t numbers = DsMap_Create();
  CDS_Map* storage = DsMap_Get(numbers);
  // Keys 3, 2.001 and 2.002 are written as the texts "3" and "2.00", so the last two collide.
  for (double key : {3.0, 2.001, 2.002}) {
    RValue k = Real(key);
    RValue v = Real(key * 2);
    storage->Add(&k, &v);
  }
  std::vector<std::pair<std::string, std::string>> expected;
  // Builds the expected text by walking the map in its own iteration order. A member whose text
  // repeats is removed and added again at the end, with the later pair's value.
  for (const RValue* key = storage->FindFirst(); key != nullptr; key = storage->FindNext(key)) {
    const std::string name = key->real == 3.0 ? "3" : "2.00";
    std::erase_if(expected, [&](const auto& member) { return member.first == name; });
    std::string value;
    JSON_WriteDouble(key->real * 2, &value);
    expected.emplace_back(name, value);
  }
  std::string text = "{";
  for (size_t i = 0; i < expected.size(); ++i) {
    text += (i == 0 ? " \"" : ", \"") + expected[i].first + "\": " + expected[i].second;
  }
  EXPECT_EQ(Encode(numbers), text + " }");
  EXPECT_EQ(expected.size(), 2u);

  // A handle with no map behind it, 99 or -1, encodes to the empty string.
  EXPECT_EQ(Encode(99), "");
  EXPECT_EQ(Encode(-1), "");
}

TEST_F(DsJsonTest, CyclesWriteNullWhereTheyCloseAndDepthIsBounded) {
  const int32_t self = DsMap_Create();
  AddMarked(self, "self", self, DS_MARK_MAP);
  // A map that holds itself is written at two levels, and the next reference to it becomes null.
  EXPECT_EQ(Encode(self), "{ \"self\": { \"self\": null } }");

  const int32_t map = DsMap_Create();
  const int32_t list = DsList_Create();
  AddMarked(map, "l", list, DS_MARK_LIST);
  RValue back = Real(map);
  back.kind |= DS_MARK_MAP;
  DsList_Get(list)->Add(&back);
  // The map-to-list-to-map cycle is written through map, list and map, and the list's second
  // appearance becomes null.
  EXPECT_EQ(Encode(map), "{ \"l\": [ { \"l\": null } ] }");

  // A marked handle that names nothing, and a number no handle can be.
  const int32_t dangling = DsMap_Create();
  // Handle 40 names no list here, so the member is written as null rather than failing.
  AddMarked(dangling, "gone", 40, DS_MARK_LIST);
  RValue huge = Real(1e300);
  huge.kind |= DS_MARK_MAP;
  RValue k = String("huge");
  DsMap_Get(dangling)->Add(&k, &huge);
  RValue_Free(&k);
  const std::string text = Encode(dangling);
  EXPECT_NE(text.find("\"gone\": null"), std::string::npos) << text;
  EXPECT_NE(text.find("\"huge\": null"), std::string::npos) << text;

  // Arrays nested past the bound: the first JSON_MAX_DEPTH levels are
  // written, the next one as null.
  RValue outer = ArrayValue(Array_New());
  RValue* level = &outer;
  for (int i = 0; i < 4 * JSON_MAX_DEPTH; ++i) {
    RValue inner = ArrayValue(Array_New());
    Array_SetElement(level, &inner, nullptr, 0);
    RValue_Free(&inner);
    level = &level->arr->items[0];
  }
  const std::string nested = Stringify(outer);
  EXPECT_EQ(std::count(nested.begin(), nested.end(), '['), JSON_MAX_DEPTH);
  EXPECT_NE(nested.find("[ null ]"), std::string::npos);
}

TEST_F(DsJsonTest, DecodeWrapsWhatIsNoObjectAndRetriesAsAString) {
  const int32_t array = Decode(String("[1,2]"));
  // A top-level JSON array is not an object, so decode wraps it in a new map under the key
  // "default" as a marked list.
  const CDS_List* items = ListAt(At(array, "default"));
  ASSERT_EQ(items->count, 2);
  EXPECT_EQ(items->items[0].real, 1.0);
  EXPECT_EQ(items->items[1].real, 2.0);

  struct Case {
    RValue argument;
    const char* value;
  };
  // Each of these does not parse as an object or array, so it is kept whole as a string under
  // "default". The number 5 is first turned into the text "5.00", and the truncated "[1," is kept
  // as text too.
  const Case cases[] = {
      {String("hello"), "hello"},
      {Real(5), "5.00"},
      {String(""), ""},
      {String("  {bad"), "  {bad"},
      {String("[1,"), "[1,"},
  };
  for (const Case& c : cases) {
    const int32_t map = Decode(c.argument);
    ASSERT_GE(map, 0) << c.value;
    EXPECT_EQ(TextOf(*At(map, "default")), c.value);
  }
  // A text holding double quotes gives -1 and no map, as does a string value whose text pointer is
  // null.
  EXPECT_EQ(Decode(String("say \"hi\"")), -1);
  RValue no_text = OfKind(KIND_STRING);
  no_text.str = nullptr;
  EXPECT_EQ(Decode(no_text), -1);
}

TEST_F(DsJsonTest, DecodeMapsEveryJsonKind) {
  // A leading byte order mark and spaces are accepted. Within a map, true becomes 1.0 and null
  // becomes a null pointer, while a null inside a list becomes undefined. A nested object becomes
  // a marked map, and "@i64@ff$i64$" becomes int64 255. Without the closing "$i64$" the text stays
  // a string, and 12345678901 stays a real.
  const int32_t map = Decode(String(
      "\xEF\xBB\xBF { \"x\": true, \"n\": null, \"l\": [null, {\"m\": 2}], \"d\": 0.5,"
      " \"i\": \"@i64@ff$i64$\", \"s\": \"@i64@ff\", \"big\": 12345678901 } "));
  ASSERT_GE(map, 0);
  EXPECT_EQ(At(map, "x")->real, 1.0);
  EXPECT_EQ(At(map, "n")->kind, KIND_PTR);
  EXPECT_EQ(At(map, "n")->ptr, nullptr);
  const CDS_List* list = ListAt(At(map, "l"));
  ASSERT_EQ(list->count, 2);
  EXPECT_EQ(RValue_Kind(&list->items[0]), KIND_UNDEFINED);
  ASSERT_EQ(list->items[1].kind, KIND_NUMBER | DS_MARK_MAP);
  EXPECT_EQ(At(int32_t(list->items[1].real), "m")->real, 2.0);
  EXPECT_EQ(At(map, "d")->real, 0.5);
  EXPECT_EQ(At(map, "i")->kind, KIND_INT64);
  EXPECT_EQ(At(map, "i")->i64, 255);
  EXPECT_EQ(TextOf(*At(map, "s")), "@i64@ff");
  EXPECT_EQ(At(map, "big")->real, 12345678901.0);

  // Destroying the top map takes the nested ones with it.
  DsMap_Destroy(map);
  // Both tables count zero afterwards, which relies on the fixture having no other maps or lists
  // alive at this point.
  EXPECT_EQ(DsTable_LiveCount(Maps()), 0);
  EXPECT_EQ(DsTable_LiveCount(Lists()), 0);
}

TEST_F(DsJsonTest, EncodeThenDecodeGivesTheSameTree) {
  const int32_t map = DsMap_Create();
  DsMap_AddString(map, "text", "line\nnext \"quoted\" \x0c/");
  DsMap_AddInt64(map, "wide", (int64_t(1) << 53) + 1);
  DsMap_AddReal(map, "half", 0.5);
  const int32_t list = DsList_Create();
  DsList_AddMap(list, DsMap_CreateWithPairs(1, "deep", 3.0, nullptr));
  DsList_AddInt64(list, 5000000000);
  DsMap_AddList(map, "list", list);

  // The int64 past 2^53 and the string with a newline, quotes, a form feed and a slash come back
  // exactly. Encoding the decoded map gives the original text again.
  const int32_t decoded = Decode(String(Encode(map).c_str()));
  ASSERT_GE(decoded, 0);
  EXPECT_EQ(At(decoded, "wide")->i64, (int64_t(1) << 53) + 1);
  EXPECT_EQ(TextOf(*At(decoded, "text")), "line\nnext \"quoted\" \x0c/");
  EXPECT_EQ(Encode(decoded), Encode(map));

  // A NaN comes back as its text.
  const int32_t nan = DsMap_Create();
  DsMap_AddReal(nan, "v", std::nan(""));
  // NaN is encoded as the string "nan", so decoding gives back that string rather than a number.
  EXPECT_EQ(TextOf(*At(Decode(String(Encode(nan).c_str())), "v")), "nan");
}

TEST_F(DsJsonTest, ParseMakesArraysAndStructsAndRefusesWhatIsNoValue) {
  // json_parse builds script arrays and structs (class "___struct___") instead of data-structure
  // handles, and a JSON null member becomes a null pointer.
  RValue parsed = CallRow("json_parse", {String("[1, {\"a\": 2, \"b\": null}]")});
  ASSERT_EQ(RValue_Kind(&parsed), KIND_ARRAY);
  ASSERT_EQ(parsed.arr->length, 2);
  EXPECT_EQ(parsed.arr->items[0].real, 1.0);
  KKObjectBase* object = parsed.arr->items[1].obj;
  ASSERT_EQ(RValue_Kind(&parsed.arr->items[1]), KIND_OBJECT);
  EXPECT_STREQ(object->class_name, "___struct___");
  EXPECT_EQ(object->FindMemberByName("a")->real, 2.0);
  EXPECT_EQ(object->FindMemberByName("b")->kind, KIND_PTR);
  EXPECT_EQ(Stringify(parsed), "[ 1.0, { \"a\": 2.0, \"b\": null } ]");

  // A text whose top value is null raises the same parse error as malformed JSON.
  EXPECT_EQ(RaisedMessage([] { CallRow("json_parse", {String("null")}); }), "JSON parse error");
  EXPECT_EQ(RaisedMessage([] { CallRow("json_parse", {String("{\"a\": }")}); }),
            "JSON parse error");
  EXPECT_EQ(RaisedMessage([] { CallRow("json_parse", {Real(1)}); }),
            "json_parse : expects a string argument");
  EXPECT_EQ(RaisedMessage([] { CallRow("json_stringify", {}); }),
            "json_stringify expects a parameter");
}

TEST_F(DsJsonTest, HostileTextsAreRefusedWithoutHarm) {
  // Nesting past the bound does not parse; decode keeps it as a string.
  const std::string deep(100000, '[');
  // 100000 opening brackets are far past the depth bound: json_parse raises an error, while
  // json_decode keeps the whole text as a string under "default".
  EXPECT_EQ(RaisedMessage([&] { CallRow("json_parse", {String(deep.c_str())}); }),
            "JSON parse error");
  const int32_t kept = Decode(String(deep.c_str()));
  ASSERT_GE(kept, 0);
  EXPECT_EQ(TextOf(*At(kept, "default")), deep);

  // JSON_MAX_DEPTH - 1 nested empty arrays are still within the bound and parse to an array.
  const std::string nested = std::string(JSON_MAX_DEPTH - 1, '[') + std::string(JSON_MAX_DEPTH - 1, ']');
  RValue ok = CallRow("json_parse", {String(nested.c_str())});
  EXPECT_EQ(RValue_Kind(&ok), KIND_ARRAY);
  RValue_Free(&ok);

  // A string literal of JSON_TEXT_LIMIT characters, quotes not counted, is refused.
  const std::string long_text = "\"" + std::string(JSON_TEXT_LIMIT, 'a') + "\"";
  EXPECT_EQ(RaisedMessage([&] { CallRow("json_parse", {String(long_text.c_str())}); }),
            "JSON parse error");
}

// Every pair in iteration order with its key's and value's kinds and exact
// contents (number bits, texts, marks), so two flat maps compare whole.
std::string Describe(int32_t handle) {
  const CDS_Map* map = DsMap_Get(handle);
  std::string text;
  for (const IntHashNode* node = IntHash_First(&map->hash); node != nullptr;
       node = IntHash_Next(&map->hash, node)) {
    const auto* pair = static_cast<const CDS_MapPair*>(node->value);
    char line[96];
    for (const RValue* v : {&pair->key, &pair->value}) {
      // A nested structure's handle depends on what was made before.
      const bool nested = (v->kind & DS_MARKS) != 0;
      // Non-string values print their kind and their raw 64-bit payload in hex, which shows the
      // exact bits of a real. For marked values the payload prints as 0, so that handle numbers do
      // not affect the comparison.
      std::snprintf(line, sizeof line, "%x:%llx:", v->kind,
                    nested ? 0ULL : static_cast<unsigned long long>(v->i64));
      // A string prints its kind in decimal followed by its text. Both sides of each comparison
      // use this same form.
      text += RValue_Kind(v) == KIND_STRING ? std::to_string(v->kind) + ":" + TextOf(*v) : line;
      text += " ";
    }
    text += "| ";
  }
  return text;
}

// Plain object texts are read without json-c's tree; whatever is read so
// must be what the tree gives, down to the order and the bits, and the rest
// must be left to json-c.
TEST_F(DsJsonTest, FlatObjectsReadAsTheirParsedTreesRead) {
  // 1500 keys, k0 to k1499, with values i * 0.25 written by std::to_string (six decimals, e.g.
  // "0.250000").
  std::string many = "{";
  for (int i = 0; i < 1500; ++i) {
    many += (i == 0 ? "\"k" : ", \"k") + std::to_string(i) + "\": " + std::to_string(i * 0.25);
  }
  many += "}";
  // Numbers near the edges of the short exact reading (2^53, 10^22, 19
  // digits) and past them must keep the parser's bits.
  std::string numbers = "{";
  const char* const texts[] = {
      "9007199254740992.5", "9007199254740993e0", "900719925474099.3", "1e22", "1e23", "3e-22",
      "3e-23", "1234567890123456789.5", "0.1234567890123456789", "-0.0e-5", "4.35e-7",
      "2.5E+21", "0.00000000000000000000000000000000000000001", "17976931348623157e292",
      "7.0e-10", "1E0", "0.000", "-12.50e3"};
  for (const char* text : texts) {
    numbers += std::string(numbers.size() == 1 ? "\"" : ", \"") + text + "\": " + text;
  }
  for (int i = 0; i < 2000; ++i) {
    // Varies the digits with i * 7919 mod 10007 and the scale from 10^-30 to 10^30.
    const double number = (i * 7919 % 10007 + 0.37) * std::pow(10.0, i % 61 - 30);
    char text[40];
    // All seventeen digits, or fewer in the exponent form.
    if (i % 2 == 0) {
      // Even i write all seventeen significant digits; odd i write i % 17 fraction digits in the
      // exponent form.
      std::snprintf(text, sizeof text, "%.17g", number);
    } else {
      std::snprintf(text, sizeof text, "%.*e", i % 17, number);
    }
    numbers += ", \"n" + std::to_string(i) + "\": " + text;
  }
  numbers += "}";
  struct Case {
    std::string text;
    bool read_flat;  // must be read without the tree
  };
  const Case cases[] = {
      {"{}", true},
      {" \r\n\t{ }", true},
      {"{\"a\":1}", true},
      {"{\"a\":-0, \"b\":-0.0, \"c\":0}", true},
      {"{\"a\":1E5,\"b\":1e+5,\"c\":-2.5e-3,\"d\":0.1,\"e\":12.75e1}", true},
      {"{\"a\":123456789012345678,\"b\":-999999999999999999,\"c\":4294967297}", true},
      {"{\"a\":1234567890123456789,\"b\":-18446744073709551616}", false},
      {"{\"a\":1.5e400}", false},
      {"{\"a\":1e-400,\"b\":5e-324,\"c\":2.2250738585072011e-308}", false},
      {"{\"a\":0.30000000000000004441,\"b\":9007199254740993.0}", true},
      {"{\"x\":true,\"y\":false,\"n\":null}", true},
      {"{\"s\":\"x\\fy\\/z\\b\\\"q\\\\\\n\\r\\t\"}", true},
      {"{\"esc\\\"aped\\n\":\"\"}", true},
      {"{\"i\":\"@i64@ff$i64$\",\"j\":\"@i64@ff\",\"k\":\"@i64@fffffffffffffffffffff$i64$\"}",
       true},
      {"{\"a\":1,\"b\":2,\"a\":3}", true},
      {"{\"a\":1} x", true},
      {"{\"a\":1}}", true},
      {"{\"\xc3\xa9\":\"\xe2\x82\xac\x7f\",\"\":\"\"}", true},
      {many, true},
      {numbers, true},
      {"{\"a\":1.7976931348623158e308,\"b\":123e-330}", false},
      {"{\"u\":\"\\u0041\\u0000\"}", false},
      {"{\"\xff\":\"\xc3\", \"b\":\"\xed\xa0\x80\"}", false},
      {"{\"a\":1 2}", false},
      {"{\"a\":1-2}", false},
      {"{\"a\":1x}", false},
      {"{\"a\":01}", false},
      {"{\"a\":1.}", false},
      {"{\"a\":.5}", false},
      {"{\"a\":-}", false},
      {"{\"a\":1.5.5}", false},
      {"{\"a\":1e}", false},
      {"{\"a\":TRUE}", false},
      {"{\"a\":truex}", false},
      {"{\"a\":nan,\"b\":-Infinity}", false},
      {"{\"a\":1,}", false},
      {"{,}", false},
      {"{\"a\" 1}", false},
      {"{'a':1}", false},
      {"{\"a\":1/*c*/}", false},
      {"{\"a\":[1]}", false},
      {"{\"a\":{\"b\":1}}", false},
      {"{\"a\":\"raw\x01\"}", false},
      {"\f{\"a\":1}", false},
      {"{\"a\":1", false},
      {"{\"a\":\"x", false},
      {"{\"a\":\"x\\", false},
      {"[1]", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    json_object* tree = JSON_Parse(c.text.c_str());
    const bool object = tree != nullptr && json_object_is_type(tree, json_type_object);
    const std::string expected = object ? Describe(JSON_ObjectToNewDsMap(tree)) : "";
    json_object_put(tree);
    int32_t flat = -1;
    const bool read_flat = JSON_ReadFlatMap(c.text.c_str(), &flat);
    // Only rows marked true require the flat reader. A row marked false may go either way, but
    // whenever the flat reader accepts a text, json-c must read an object there and the pairs must
    // match exactly.
    if (c.read_flat) {
      EXPECT_TRUE(read_flat);
    }
    if (read_flat) {
      EXPECT_TRUE(object);
      EXPECT_EQ(Describe(flat), expected);
    }
    // The entry point must give the same map, or no map where json-c finds no object, whichever
    // path it takes.
    const int32_t through_entry = JSON_TextToDsMap(c.text.c_str(), -1);
    EXPECT_EQ(through_entry >= 0 ? Describe(through_entry) : "", expected);
  }
  // Read flat, the keys are found by their hashes as any key is.
  int32_t flat = -1;
  ASSERT_TRUE(JSON_ReadFlatMap(many.c_str(), &flat));
  // The value is 1499 * 0.25 = 374.75, found by an ordinary keyed lookup.
  EXPECT_EQ(At(flat, "k1499")->real, 1499 * 0.25);
  EXPECT_EQ(At(flat, "k0")->real, 0.0);
}

// What follows the object's closing brace, read both ways. json-c skips
// white space (space, tab, CR, LF) and comments there, and keeps the object
// at anything else, the end included; a '/' that opens no comment it can
// read ("/", "/x", or one after a closed comment) refuses the text. The
// flat reader keeps what json-c keeps and leaves every '/' there to it.
TEST_F(DsJsonTest, TextAfterTheObjectIsReadAsTheTreeReadsIt) {
  struct Case {
    const char* after;
    bool object;     // as json-c reads the text
    bool read_flat;  // read without the tree
  };
  const Case cases[] = {
      {"", true, true},
      {" \t\r\n", true, true},
      {"\v", true, true},  // not white space to json-c: it stops there
      {"\f/", true, true},
      {"x", true, true},
      {" x/", true, true},
      {"}", true, true},
      {",", true, true},
      {"{\"b\":2}", true, true},
      {"\x01", true, true},
      {"\xff", true, true},
      {"/", false, false},
      {" /", false, false},
      {"\n/", false, false},
      {"/x", false, false},
      {"/ ", false, false},
      {"/*c*/", true, false},
      {"/**/ x", true, false},
      {"/*c*/ /", false, false},
      {"/*c", true, false},  // a comment left open at the end
      {"//", true, false},
      {"//c\nx", true, false},
      {"//c\n/", false, false},
      {"//c\r/", true, false},  // only LF ends the line comment
  };
  for (const Case& c : cases) {
    // Each tail is tried after an object with one member and after an empty one.
    for (const std::string& object : {std::string("{\"a\":1}"), std::string("{ }")}) {
      const std::string text = object + c.after;
      SCOPED_TRACE(text);
      json_object* tree = JSON_Parse(text.c_str());
      const bool object_read = tree != nullptr && json_object_is_type(tree, json_type_object);
      const std::string expected = object_read ? Describe(JSON_ObjectToNewDsMap(tree)) : "";
      json_object_put(tree);
      EXPECT_EQ(object_read, c.object);
      int32_t flat = -1;
      EXPECT_EQ(JSON_ReadFlatMap(text.c_str(), &flat), c.read_flat);
      // flat is set only when the reader produced a map. Rows where json-c still reads an object
      // but the flat reader declines are the comment tails it leaves to json-c.
      if (flat >= 0) {
        EXPECT_EQ(Describe(flat), expected);
      }
      const int32_t through_entry = JSON_TextToDsMap(text.c_str(), -1);
      EXPECT_EQ(through_entry >= 0 ? Describe(through_entry) : "", expected);
    }
  }
}

// Maps whose keys are all strings are written without the tree, exactly as
// the tree writes them.
TEST_F(DsJsonTest, StringKeyedMapsWriteAsTheirTrees) {
  const int32_t map = DsMap_Create();
  auto expected = [&] {
    json_object* tree = JSON_EncodeMap(DsMap_Get(map));
    std::string text;
    JSON_WriteText(tree, &text);
    json_object_put(tree);
    return text;
  };
  auto written = [&] {
    // JSON_WriteMap appends to the text it is given, which is why "kept" stays in front.
    std::string text = "kept";
    JSON_WriteMap(DsMap_Get(map), &text);
    return text;
  };
  EXPECT_EQ(written(), "kept{ }");

  KKObjectBase* plain = NewPlain();
  plain->AddRealMember("n", 2, JS_PROPERTY_DEFAULT);
  RefDynamicArrayOfRValue* array = Array_New();
  RValue array_value = ArrayValue(array);
  RValue one = Real(1);
  Array_SetElement(&array_value, &one, nullptr, 0);
  RValue pointer;
  RValue_SetPtr(&pointer, reinterpret_cast<void*>(uintptr_t(0xABCDEF)));
  RValue null_pointer;
  RValue_SetPtr(&null_pointer, nullptr);
  RValue nan_bool = Real(std::nan(""));  // true, as any bool that is not 0
  nan_bool.kind = KIND_BOOL;
  // One value of each kind, including both pointer cases, an int64 past 2^53, a struct and an
  // array. The map also gets a nested list, a reference to itself and a marked handle (99) with no
  // map behind it.
  const RValue values[] = {Real(0.5), Real(0.1), Real(std::nan("")), Real(-1e300), Int32(-7),
                           Int64(5), Int64(int64_t(1) << 60), Int64(2147483647), Bool(true),
                           Bool(false), nan_bool, String("a\"b\\c/\x01\n\xc3\xa9"), String(""), Undefined(),
                           pointer, null_pointer, ObjectValue(plain), array_value};
  int index = 0;
  for (const RValue& value : values) {
    const std::string key = "k" + std::to_string(index++);
    RValue k = String(key.c_str());
    DsMap_Get(map)->Add(&k, &value);
    RValue_Free(&k);
  }
  const int32_t list = DsList_Create();
  DsList_AddInt64(list, 5000000000);
  DsMap_AddList(map, "list", list);
  AddMarked(map, "self", map, DS_MARK_MAP);
  AddMarked(map, "gone", 99, DS_MARK_MAP);
  EXPECT_EQ(written(), "kept" + expected());

  // A key of another kind hands the whole map to the tree, which settles
  // keys of the same text.
  RValue k = Real(3);
  RValue v = String("three");
  DsMap_Get(map)->Add(&k, &v);
  RValue_Free(&v);
  EXPECT_EQ(written(), "kept" + expected());
  EXPECT_NE(written().find("\"3\": \"three\""), std::string::npos);
  // The values array is const, so each value is freed through a bitwise copy, releasing the
  // string, struct and array exactly once.
  for (const RValue& value : values) {
    RValue copy = value;
    RValue_Free(&copy);
  }
}

}  // namespace
