// The exception struct types and JsonStruct: text forms, class names, the
// once-stored static methods, and the ordered pairs of get, set, keys and
// size.
#include "game/jsons/jsons_functions.h"
#include "game/jsons/jsons_ids.h"
#include "game/jsons/jsons_kit.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/script/method.h"
#include "runner/core/structs/js_globals.h"
#include "tests/game/jsons/jsons_test_support.h"

namespace jsons_test {
namespace {

using JsonsExceptionTest = JsonsTest;
using JsonStructTest = JsonsTest;

// The text the builtin `string` makes of a value, which calls toString.
std::string Text(JsonsTest& t, const RValue& value) {
  RValue copy;
  RValue_SetUndefined(&copy);
  RValue_Copy(&copy, &value);
  // The copy goes in because the builtin takes over its arguments, while the caller's value stays
  // its own.
  RValue text = t.Builtin("string", {copy});
  std::string s = TextOf(text);
  RValue_Free(&text);
  return s;
}

// A parse exception reads as "<description> at position <pos>", with a fractional position in the
// same two-decimal form (3.5 gives "3.50"). A type exception reads as its kind name followed by
// the value's own text.
TEST_F(JsonsExceptionTest, TextForms) {
  RValue parse = New(jsons_fn::parse_exception, {Num(12), Str("Expected :")});
  EXPECT_EQ(Text(*this, parse), "Expected : at position 12");
  RValue fraction = New(jsons_fn::parse_exception, {Num(3.5), Str("x")});
  EXPECT_EQ(Text(*this, fraction), "x at position 3.50");
  RValue type = New(jsons_fn::type_exception, {Undefined()});
  EXPECT_EQ(Text(*this, type), "JSON Structs: Unsupported type undefined: undefined");
  RValue nested = New(jsons_fn::type_exception, {parse});
  EXPECT_EQ(Text(*this, nested),
            "JSON Structs: Unsupported type struct: Expected : at position 12");

  // instanceof gives each exception type's class name.
  for (auto [value, name] : {std::pair{parse, "JsonStructParseException"},
                             std::pair{type, "JsonStructTypeException"}}) {
    RValue kind = Builtin("instanceof", {value});
    EXPECT_EQ(TextOf(kind), name);
    RValue_Free(&kind);
  }
  // Without arguments the description is undefined, and `+` refuses it.
  RValue empty = New(jsons_fn::parse_exception, {});
  // Without arguments the pos slot stays undefined, and the description is undefined as well.
  EXPECT_EQ(RValue_Kind(empty.obj->GetMemberSlot(jsons_id::kPos)), KIND_UNDEFINED);
  // RaisedMessage catches the runtime error raised while the text is built and returns its
  // message.
  EXPECT_EQ(RaisedMessage([&] { Text(*this, empty); }), "unable to add undefined to a string");
}

// Test stand-in for a replaced toString.
RValue& Replacement(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  RValue_SetString(&result, "replaced");
  return result;
}

TEST_F(JsonsExceptionTest, StaticMethodsAreStoredOnceAndLiveInThePrototype) {
  RValue first = New(jsons_fn::parse_exception, {Num(1), Str("a")});
  // The shared methods sit in the prototype: the instance has no toString slot of its own.
  KKObjectBase* statics = first.obj->GetPrototype();
  ASSERT_NE(statics, nullptr);
  EXPECT_EQ(first.obj->FindSlot(jsons_id::kToString), nullptr);
  RValue method;
  RValue_SetUndefined(&method);
  RValue_SetMethod(&method, Replacement, nullptr);
  // Replacing toString in the prototype changes the text of the later instance and of the earlier
  // one too, which shows they look it up through one shared prototype entry.
  RValue_Copy(statics->GetMemberSlotForWrite(jsons_id::kToString), &method);
  RValue second = New(jsons_fn::parse_exception, {Num(2), Str("b")});
  EXPECT_EQ(Text(*this, second), "replaced");
  EXPECT_EQ(Text(*this, first), "replaced");
  RValue_Free(&method);
}

TEST_F(JsonsExceptionTest, InitialisersBindTheConstructorsAsGlobals) {
  // Each of the three constructors must be a global slot holding a method.
  for (int32_t id : {jsons_id::kJsonStruct, jsons_id::kParseException, jsons_id::kTypeException}) {
    RValue* global = g_JSGlobalObject->FindSlot(id);
    ASSERT_NE(global, nullptr) << id;
    RValue is_method = Builtin("is_method", {*global});
    EXPECT_TRUE(RValue_ToBool(&is_method)) << id;
  }
}

std::vector<std::string> Keys(JsonsTest& t, const RValue& s) {
  RValue keys = t.CallMember(s, jsons_id::kKeys, {});
  std::vector<std::string> out;
  // keys returns an array whose elements are read back as text one by one.
  for (int32_t i = 0; i < keys.arr->length; ++i) out.push_back(AppendedText(keys.arr->items[i]));
  RValue_Free(&keys);
  return out;
}

double Number(JsonsTest& t, const RValue& s, int32_t id, std::initializer_list<RValue> args) {
  RValue value = t.CallMember(s, id, args);
  // Undefined maps to -1 so that a missing key can be checked as a number; no test stores -1 as a
  // value.
  const double x = RValue_Kind(&value) == KIND_UNDEFINED ? -1 : RValue_ToReal(&value);
  RValue_Free(&value);
  return x;
}

TEST_F(JsonStructTest, PairsKeepTheirOrder) {
  RValue empty = New(jsons_fn::json_struct, {});
  EXPECT_EQ(Number(*this, empty, jsons_id::kSize, {}), 0);
  EXPECT_TRUE(Keys(*this, empty).empty());
  // get of a missing key gives undefined, read here as -1.
  EXPECT_EQ(Number(*this, empty, jsons_id::kGet, {Str("a")}), -1);

  RValue s = New(jsons_fn::json_struct, {Str("a"), Num(1), Str("b"), Num(2)});
  EXPECT_EQ(Keys(*this, s), (std::vector<std::string>{"a", "b"}));
  RValue same = CallMember(s, jsons_id::kSet, {Str("a"), Num(5)});
  // set hands back the same struct, so calls can be chained as on the next set.
  EXPECT_EQ(same.obj, s.obj);  // set returns the struct itself
  EXPECT_EQ(Number(*this, s, jsons_id::kGet, {Str("a")}), 5);
  RValue chained = CallMember(same, jsons_id::kSet, {Str("c"), Num(3)});
  EXPECT_EQ(Keys(*this, s), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(Number(*this, s, jsons_id::kSize, {}), 3);
  // The number 1 and the text "1" are the same key.
  RValue_Free(&chained);
  // After this set, get with the text "1" finds the value set under the number 1.
  chained = CallMember(s, jsons_id::kSet, {Num(1), Str("one")});
  RValue one = CallMember(s, jsons_id::kGet, {Str("1")});
  EXPECT_EQ(TextOf(one), "one");
  RValue_Free(&one);
  RValue_Free(&chained);
}

TEST_F(JsonStructTest, EqualKeysFromTheConstructorGetTheLastAndSetTheFirst) {
  // The constructor keeps both pairs with the key "a", so keys lists "a" twice and size is 2.
  RValue s = New(jsons_fn::json_struct, {Str("a"), Num(1), Str("a"), Num(2)});
  EXPECT_EQ(Number(*this, s, jsons_id::kGet, {Str("a")}), 2);
  EXPECT_EQ(Number(*this, s, jsons_id::kSize, {}), 2);
  EXPECT_EQ(Keys(*this, s), (std::vector<std::string>{"a", "a"}));
  // get returns the last pair's value (2), while set writes the first pair's value. In the flat
  // data array that is items[1], between key items[0] and the second pair at items[2] and
  // items[3].
  RValue ignored = CallMember(s, jsons_id::kSet, {Str("a"), Num(9)});
  RValue_Free(&ignored);
  EXPECT_EQ(Number(*this, s, jsons_id::kGet, {Str("a")}), 2);
  RValue* data = s.obj->FindSlot(jsons_id::kData);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->arr->items[1].real, 9);
  // An odd length set by hand: size rounds down.
  RValue extra = Str("x");
  // Writing index 4 makes the data array 5 long; size divides by two and rounds down, so 5 gives
  // 2.
  Array_SetElement(data, &extra, nullptr, 4);
  RValue_Free(&extra);
  EXPECT_EQ(Number(*this, s, jsons_id::kSize, {}), 2);
}

TEST_F(JsonStructTest, StructFormAndArgumentCounts) {
  RValue source = Call(Jsons_Decode, {Str("{\"x\": 1, \"y\": 2}")});
  // Given one plain struct, the constructor takes its members as pairs, so size is 2 and "y" gives
  // 2.
  RValue s = New(jsons_fn::json_struct, {source});
  RValue_Free(&source);
  EXPECT_EQ(Number(*this, s, jsons_id::kSize, {}), 2);
  EXPECT_EQ(Number(*this, s, jsons_id::kGet, {Str("y")}), 2);
  RValue instance_of = Builtin("instanceof", {s});
  EXPECT_EQ(TextOf(instance_of), "JsonStruct");
  RValue_Free(&instance_of);

  // An odd count of arguments other than one is refused, with the count in the message: 3 and 5
  // here.
  EXPECT_EQ(RaisedMessage([&] { New(jsons_fn::json_struct, {Num(1), Num(2), Num(3)}); }),
            "Expected an even number of arguments, got 3.");
  EXPECT_EQ(RaisedMessage([&] {
              New(jsons_fn::json_struct, {Num(1), Num(2), Num(3), Num(4), Num(5)});
            }),
            "Expected an even number of arguments, got 5.");
}

}  // namespace
}  // namespace jsons_test
