/*
 * Checks the runtime's JSON object. JSON.parse builds plain objects and array objects with the
 * runtime's prototypes and property flags, reads null, int64 marker strings and large numbers, and
 * reports syntax errors with the position where reading stopped. JSON.stringify round-trips a
 * member, writes a self reference as null and writes an int64 as a marker string. The fixture
 * builds a global object and the standard objects before installing JSON, and Parse, ParseError
 * and Member reach it through the member-call helpers.
 */
#include "runner/ds/js_json_object.h"

#include <string>

#include "runner/core/foundation/gc_container.h"
#include "runner/core/structs/js_object.h"
#include "tests/ds/ds_test_support.h"
#include "tests/support/standard_objects.h"

namespace {

using namespace test_support;

class JSONObjectTest : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    // Header flags are set first; then the global object, the standard objects and the JSON object
    // are made in that order, and JSON must then be found as a global member.
    g_GameHeaderFlags.object_runtime = true;
    g_GameHeaderFlags.bytecode_format = 17;
    g_JSGlobalObject = NewPlain();
    g_JSGlobalScope = g_JSGlobalObject;
    InitStandardObjects();
    JS_InitJSONObject();
    json = GlobalMember("JSON");
    ASSERT_NE(json, nullptr);
  }

  RValue Parse(const char* text) { return CallMember(json, "parse", {String(text)}); }

  // "Name: message" of what parsing the text threw, or "" when it threw
  // nothing.
  std::string ParseError(const char* text) {
    try {
      RValue v = Parse(text);
      RValue_Free(&v);
    } catch (KKVSLException& e) {
      // A thrown value that is not an object gives an empty text, the same as no throw at all; the
      // thrown value is freed either way.
      std::string out;
      if (RValue_Kind(&e.value) == KIND_OBJECT && e.value.obj != nullptr) {
        out = TextOf(*e.value.obj->FindMemberByName("name")) + ": " +
              TextOf(*e.value.obj->FindMemberByName("message"));
      }
      RValue_Free(&e.value);
      return out;
    }
    return "";
  }

  static RValue Member(const RValue& object, const char* name) {
    RValue v;
    // Reads the member by name through the object API, not through the raw member table.
    JS_Object_Get(object.obj, &v, name);
    return v;
  }

  KKObjectBase* json = nullptr;
};

TEST_F(JSONObjectTest, ParseMakesPlainObjectsAndArrayObjects) {
  RValue v = Parse("{\"a\": [1, 2.5, \"x\"], \"b\": true}");
  ASSERT_EQ(RValue_Kind(&v), KIND_OBJECT);
  EXPECT_STREQ(v.obj->class_name, "Object");
  EXPECT_EQ(v.obj->prototype, g_JSObjectPrototype);
  RValue a = Member(v, "a");
  ASSERT_EQ(RValue_Kind(&a), KIND_OBJECT);
  EXPECT_STREQ(a.obj->class_name, "Array");
  KKObjectBase* store = JS_Array_GetStore(a.obj);
  // The array's elements live in a separate store object, one slot for each element.
  ASSERT_EQ(store->slot_count, 3);
  EXPECT_EQ(store->slots[0].real, 1);
  EXPECT_EQ(store->slots[1].real, 2.5);
  EXPECT_EQ(TextOf(store->slots[2]), "x");
  // Array slots carry the hidden flag, while object members such as b below carry the default
  // flag.
  EXPECT_EQ(store->slots[2].flags, uint32_t(JS_PROPERTY_HIDDEN));
  RValue b = Member(v, "b");
  EXPECT_EQ(RValue_Kind(&b), KIND_NUMBER);
  // true parses as the number 1.
  EXPECT_EQ(b.real, 1);
  EXPECT_EQ(b.flags, uint32_t(JS_PROPERTY_DEFAULT));
}

TEST_F(JSONObjectTest, ParseScalars) {
  RValue null_value = Parse("null");
  // null parses as a pointer value that holds nullptr.
  EXPECT_EQ(RValue_Kind(&null_value), KIND_PTR);
  EXPECT_EQ(null_value.ptr, nullptr);
  // A string wrapped in the @i64@ and $i64$ markers is read as hexadecimal and becomes an int64,
  // so ff gives 255.
  RValue marked = Parse("\"@i64@ff$i64$\"");
  EXPECT_EQ(RValue_Kind(&marked), KIND_INT64);
  EXPECT_EQ(marked.i64, 255);
  // Integers beyond 32 bits come through exactly.
  RValue big = Parse("1099511627776");
  EXPECT_EQ(RValue_Kind(&big), KIND_NUMBER);
  EXPECT_EQ(big.real, 1099511627776.0);
  RValue negative = Parse("-9007199254740993");
  // -9007199254740993 lies beyond 2^53 and rounds to the nearest double, -9007199254740992.
  EXPECT_EQ(negative.real, -9007199254740992.0);
}

TEST_F(JSONObjectTest, ParseErrorsNameWhereTheTokenizerStopped) {
  struct Row {
    const char* text;
    const char* error;
  } rows[] = {
      {"[1,2]x", "SyntaxError: JSON.parse - unexpected non-whitespace character at pos 5 of input"},
      {"x", "SyntaxError: JSON.parse - unexpected non-whitespace character at pos 0 of input"},
      {"[1,2", "SyntaxError: JSON.parse - error parsing input data"},
      {"", "SyntaxError: JSON.parse - error parsing input data"},
      {"[1]", ""},
      {" [1] \n", ""},
  };
  // pos counts characters from 0: in "[1,2]x" the value ends at 4, so the stray x is reported at
  // 5; a value cut short or empty input gives the generic parsing error instead.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ParseError(row.text), row.error);
  }
  // The tokenizer's default depth is 32.
  const std::string deep32 = std::string(32, '[') + std::string(32, ']');
  const std::string deep33 = std::string(33, '[') + std::string(33, ']');
  // 32 levels of nesting parse, while 33 levels fail with a SyntaxError.
  EXPECT_EQ(ParseError(deep32.c_str()), "");
  EXPECT_NE(ParseError(deep33.c_str()).find("SyntaxError"), std::string::npos);

  KKObjectBase* bare = NewStruct();
  bare->class_name = "Object";
  // An object argument that cannot become a string fails before any tokenizing, with its own
  // message and not a SyntaxError.
  std::string message = RaisedMessage([&] { CallMember(json, "parse", {ObjectValue(bare)}); });
  EXPECT_EQ(message, "Could not convert JSON.parse argument to string before parsing");
}

TEST_F(JSONObjectTest, StringifyRoundTripsAndCutsCycles) {
  KKObjectBase* o = NewPlain();
  o->AddRealMember("a", 1, JS_PROPERTY_DEFAULT);
  RValue text = CallMember(json, "stringify", {ObjectValue(o)});
  ASSERT_EQ(RValue_Kind(&text), KIND_STRING);
  // The stringified text goes straight back into parse.
  RValue back = CallMember(json, "parse", {text});
  RValue a = Member(back, "a");
  EXPECT_EQ(a.real, 1);

  // A struct reaching itself: the inner reference encodes as null.
  KKObjectBase* self = NewPlain();
  self->AddObjectMember("me", self, JS_PROPERTY_DEFAULT);
  RValue cyclic = CallMember(json, "stringify", {ObjectValue(self)});
  // The inner "me" becomes null because its object is already being written; the expected text
  // keeps spaces inside the braces.
  EXPECT_EQ(TextOf(cyclic), "{ \"me\": null }");
  RValue_Free(&cyclic);
  // (1 << 62) + 1 is 0x4000000000000001, more than a double's 53 bits can hold, so it is written
  // as a marker string with the value in hexadecimal.
  RValue wide = CallMember(json, "stringify", {Int64((int64_t(1) << 62) + 1)});
  EXPECT_EQ(TextOf(wide), "\"@i64@4000000000000001$i64$\"");
  RValue_Free(&wide);
}

}  // namespace
