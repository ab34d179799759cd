// The encoder, the deep copy and enciphered text: the JSON text of each
// kind, JsonStruct order, the unsupported kinds with their text, copies
// that share nothing, and jsons_encrypt's arguments.
#include <string>

#include "game/jsons/jsons_functions.h"
#include "game/jsons/jsons_ids.h"
#include "game/jsons/jsons_kit.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/script/method.h"
#include "tests/game/jsons/jsons_test_support.h"

namespace jsons_test {
namespace {

// Builds a second RValue from the value with RValue_Copy, starting from undefined so the target
// holds nothing to release first; the tests pass it where a call takes over its argument, and the
// caller still frees its own value.
RValue Share(const RValue& value) {
  RValue copy;
  RValue_SetUndefined(&copy);
  RValue_Copy(&copy, &value);
  return copy;
}

class JsonsEncodeTest : public JsonsTest {
 protected:
  // Decode gives plain structs, while DecodeSafe gives a JsonStruct that keeps the key order of
  // the text, as the copy and order checks below rely on.
  RValue Decode(const char* text) { return Call(Jsons_Decode, {Str(text)}); }
  RValue DecodeSafe(const char* text) { return Call(Jsons_DecodeSafe, {Str(text)}); }
  // The encoding of the value, which the call takes over.
  std::string Encode(RValue value) {
    RValue text = Call(Jsons_Encode, {value});
    std::string out = TextOf(text);
    // The string result is freed once its text is in the std::string, so each Encode call leaves
    // nothing live behind.
    RValue_Free(&text);
    return out;
  }
  // set returns the struct itself, as the exceptions tests check, so that returned reference is
  // freed here to keep the counts even.
  void SetPair(const RValue& json_struct, RValue key, RValue value) {
    RValue ignored = CallMember(json_struct, jsons_id::kSet, {key, value});
    RValue_Free(&ignored);
  }
};

TEST_F(JsonsEncodeTest, EachKindGivesItsCompactText) {
  struct Case {
    const char* json;
    const char* encoded;
  } cases[] = {
      {"{\"a\":1}", "{\"a\":1}"},
      {"[1,\"x\",true,null]", "[1,\"x\",true,null]"},
      {"[[],{}]", "[[],{}]"},
      {"0.5", "0.50"},
      {"-2.5", "-2.50"},
      {"[0.25,1.5]", "[0.25,1.50]"},
      {"\"a\\\"b\"", "\"a\\\"b\""},
      {"\"\\t\\n\\r\\\\\\v\\b\\a\"", "\"\\t\\n\\r\\\\\\v\\b\\a\""},
      // Form feed, "/" and non-ASCII letters pass unchanged.
      {"\"\\f/\xC3\xA9\"", "\"\f/\xC3\xA9\""},
      {"\"\"", "\"\""},
  };
  // Reals are written with two decimals once they have a fraction: 0.5 gives "0.50" and 1.5 gives
  // "1.50", while 0.25 stays "0.25" and whole numbers such as 1 get no decimals.
  for (const Case& c : cases) EXPECT_EQ(Encode(Decode(c.json)), c.encoded) << c.json;
  // With no argument at all the encoder writes "null", the same text undefined gives, and an int64
  // of -5 is written as a whole number.
  RValue none = Call(Jsons_Encode, {});
  EXPECT_EQ(TextOf(none), "null");
  RValue_Free(&none);
  EXPECT_EQ(Encode(Undefined()), "null");
  RValue int64;
  RValue_SetInt64(&int64, -5);
  EXPECT_EQ(Encode(int64), "-5");
}

TEST_F(JsonsEncodeTest, AJsonStructKeepsTheOrderOfFirstSettingAndANumericKeyIsBare) {
  RValue ordered = New(jsons_fn::json_struct, {});
  SetPair(ordered, Str("b"), Num(1));
  SetPair(ordered, Str("a"), Num(2));
  // Setting "b" again replaces its value in place, so "b" keeps its first place: b=1, a=2, b=3
  // encodes as {"b":3,"a":2}.
  SetPair(ordered, Str("b"), Num(3));
  EXPECT_EQ(Encode(Share(ordered)), "{\"b\":3,\"a\":2}");
  RValue numbered = New(jsons_fn::json_struct, {});
  SetPair(numbered, Num(1), Str("x"));
  // A key set as the number 1 is written without quotes, giving {1:"x"}.
  EXPECT_EQ(Encode(Share(numbered)), "{1:\"x\"}");
  RValue_Free(&ordered);
  RValue_Free(&numbered);
}

TEST_F(JsonsEncodeTest, AnUnsupportedValueAtAnyDepthThrowsTheTypeExceptionWithItsText) {
  RValue method, null, pointer;
  RValue_SetUndefined(&method);
  RValue_SetMethod(&method, Jsons_Encode, nullptr);
  RValue_SetUndefined(&null);
  // The null kind is written straight into a value that was first made undefined, giving a value
  // whose kind is null.
  null.kind = KIND_NULL;
  RValue_SetPtr(&pointer, nullptr);
  for (const auto& [value, kind] : {std::pair{method, "method"}, {null, "null"},
                                    {pointer, "ptr"}}) {
    RValue holder = Decode("{\"a\":[1]}");
    RValue inner = Decode("[0]");
    // The unsupported value replaces element 0 of a one-element array, and the next line stores
    // that array as holder.b, so the value sits at holder.b[0], behind the valid member "a".
    RValue_Copy(RValue_GetWritableElement(&inner, 0), &value);
    Builtin("variable_struct_set", {Share(holder), Str("b"), Share(inner)});
    RValue thrown = Throws(Jsons_Encode, {Share(holder)});
    RValue text = CallMember(thrown, jsons_id::kToString, {});
    // rfind with start 0 matches only at the front, so this checks that the exception text begins
    // with the prefix and the kind name.
    EXPECT_EQ(TextOf(text).rfind(std::string("JSON Structs: Unsupported type ") + kind + ": ", 0), 0u)
        << TextOf(text);
    for (RValue* v : {&holder, &inner, &thrown, &text}) RValue_Free(v);
  }
  RValue_Free(&method);
}

TEST_F(JsonsEncodeTest, AValueThatContainsItselfIsARuntimeErrorNamingTheEncoder) {
  for (CompiledScriptFunction function : {Jsons_Encode, Jsons_Clone}) {
    RValue loop = Decode("{\"a\":0}");
    // Storing the struct in its own member "a" makes a cycle; both the encoder and the clone must
    // stop it with a runtime error that names the function.
    Builtin("variable_struct_set", {Share(loop), Str("a"), Share(loop)});
    RValue thrown = Throws(function, {Share(loop)});
    EXPECT_NE(ErrorMessage(thrown).find(function == Jsons_Encode ? "jsons_encode: the value nests"
                                                                 : "jsons_clone: the value nests"),
              std::string::npos)
        << ErrorMessage(thrown);
    RValue_Free(&loop);
    RValue_Free(&thrown);
  }
}

TEST_F(JsonsEncodeTest, ACopySharesNothingAndKeepsJsonStructOrder) {
  RValue source = Decode("{\"list\":[1,[2,3]],\"pos\":0}");
  RValue copy = Call(Jsons_Clone, {Share(source)});
  RValue inner = Builtin("variable_struct_get", {Share(copy), Str("list")});
  RValue inner_source = Builtin("variable_struct_get", {Share(source), Str("list")});
  // Different array pointers at the top level and one level down show the copy rebuilt each array
  // instead of pointing at the source's.
  EXPECT_NE(inner.arr, inner_source.arr);
  EXPECT_NE(RValue_TryArrayElement(&inner, 1)->arr, RValue_TryArrayElement(&inner_source, 1)->arr);
  EXPECT_EQ(Encode(Share(copy)), Encode(Share(source)));

  RValue ordered = DecodeSafe("{\"b\":1,\"a\":{\"c\":2}}");
  RValue ordered_copy = Call(Jsons_Clone, {Share(ordered)});
  // The copy of a JsonStruct is still a JsonStruct and encodes with the same key order as its
  // source.
  RValue kind = Builtin("instanceof", {Share(ordered_copy)});
  EXPECT_EQ(TextOf(kind), "JsonStruct");
  EXPECT_EQ(Encode(Share(ordered_copy)), "{\"b\":1,\"a\":{\"c\":2}}");

  // An exception struct becomes a plain struct with its own members only.
  RValue exception = New(jsons_fn::parse_exception, {Num(3), Str("bad")});
  RValue plain = Call(Jsons_Clone, {Share(exception)});
  RValue plain_kind = Builtin("instanceof", {Share(plain)});
  EXPECT_EQ(TextOf(plain_kind), "struct");
  RValue names = Builtin("variable_struct_get_names", {Share(plain)});
  RValue count = Builtin("array_length", {Share(names)});
  // A count of 2 means only the members set on the instance were copied; toString, which lives in
  // the prototype, is not among them.
  EXPECT_EQ(count.real, 2);
  RValue_Free(&names);
  EXPECT_EQ(Description(plain), "bad");

  // The same array twice gives two arrays.
  RValue twice = Decode("{\"x\":0,\"y\":0}");
  RValue shared = Decode("[1]");
  Builtin("variable_struct_set", {Share(twice), Str("x"), Share(shared)});
  Builtin("variable_struct_set", {Share(twice), Str("y"), Share(shared)});
  RValue twice_copy = Call(Jsons_Clone, {Share(twice)});
  RValue x = Builtin("variable_struct_get", {Share(twice_copy), Str("x")});
  RValue y = Builtin("variable_struct_get", {Share(twice_copy), Str("y")});
  // Both members pointed at one array, yet the copy holds two distinct arrays, neither of them the
  // original.
  EXPECT_NE(x.arr, y.arr);
  EXPECT_NE(x.arr, shared.arr);

  // A plain number goes through the clone unchanged.
  RValue number = Call(Jsons_Clone, {Num(4)});
  EXPECT_EQ(number.real, 4);
  for (RValue* v : {&source, &copy, &inner, &inner_source, &ordered, &ordered_copy, &kind, &exception, &plain,
                    &plain_kind, &twice, &shared, &twice_copy, &x, &y}) {
    RValue_Free(v);
  }
}

TEST_F(JsonsEncodeTest, EncryptTakesItsKeyAndCipherByCount) {
  RValue plain = Call(Jsons_EncryptEntry, {Undefined()});
  RValue by_default = Call(Jsons_Encrypt, {Str("null"), Str("plumQuartzVelvetBox")});
  EXPECT_EQ(TextOf(plain), TextOf(by_default));
  // "null" is 4 bytes; the cipher keeps the length, and Base64 turns 4 bytes into 2 groups of 4
  // characters, giving 8.
  EXPECT_EQ(TextOf(plain).size(), 8u);
  // An undefined key is the text "undefined", not the default key.
  RValue undefined_key = Call(Jsons_EncryptEntry, {Num(1), Undefined()});
  RValue as_text = Call(Jsons_Encrypt, {Str("1"), Str("undefined")});
  EXPECT_EQ(TextOf(undefined_key), TextOf(as_text));
  // Both too few (0) and too many (4) arguments raise the same message, which states the range 1-3
  // and the count given.
  for (int32_t count : {0, 4}) {
    RValue thrown = count == 0 ? Throws(Jsons_EncryptEntry, {})
                               : Throws(Jsons_EncryptEntry, {Num(1), Str("k"), Undefined(), Num(2)});
    EXPECT_EQ(ErrorMessage(thrown), "Expected 1-3 arguments, got " + std::to_string(count) + ".");
    RValue_Free(&thrown);
  }
  for (RValue* v : {&plain, &by_default, &undefined_key, &as_text}) RValue_Free(v);
}

}  // namespace
}  // namespace jsons_test
