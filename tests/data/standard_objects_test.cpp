// The standard objects of a game whose header enables the object runtime:
// a writer-built data file with flag bit 15, both loader passes, the
// initialisers in the global set-up's order, then calls through the
// function objects the global object holds.
#include <cmath>
#include <string>

#include "data_test_support.h"
#include "runner/core/structs/js_global_functions.h"
#include "runner/data/game_header.h"
#include "runner/ds/js_json_object.h"
#include "tests/support/standard_objects.h"

namespace {

using data_test::LoaderTest;
using namespace test_support;

class StandardObjectsTest : public LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    datafile::Header header;
    header.flag_word = GAME_FLAG_OBJECT_RUNTIME;
    datafile::DataFileWriter w;
    w.Gen8(header);
    image = w.Finish();
    ASSERT_TRUE(BothPasses()) << output.text;
    ASSERT_TRUE(g_GameHeaderFlags.object_runtime);
    ASSERT_NE(g_JSGlobalObject, nullptr);
    InitStandardObjects();
    JS_InitJSONObject();
  }

  // "Name: message" of what the call threw, else the result's text (or its
  // number written with %.17g).
  template <typename F>
  static std::string Outcome(F&& call) {
    try {
      RValue v = call();
      std::string text;
      if (RValue_Kind(&v) == KIND_STRING) {
        text = TextOf(v);
      } else {
        char digits[64];
        std::snprintf(digits, sizeof digits, "%.17g", RValue_ToReal(&v));
        text = digits;
      }
      RValue_Free(&v);
      return text;
    } catch (KKVSLException& e) {
      std::string out = TextOf(*e.value.obj->FindMemberByName("name")) + ": " +
                        TextOf(*e.value.obj->FindMemberByName("message"));
      RValue_Free(&e.value);
      return out;
    }
  }
};

TEST_F(StandardObjectsTest, FunctionsOfTheGlobalObjectsAnswerThroughTheirFunctionObjects) {
  KKObjectBase* object = GlobalMember("Object");
  KKObjectBase* number = GlobalMember("Number");
  KKObjectBase* json = GlobalMember("JSON");
  KKObjectBase* date = GlobalMember("Date");
  KKObjectBase* math = GlobalMember("Math");
  ASSERT_TRUE(object && number && json && date && math && GlobalMember("Boolean"));

  // Object.keys of an Array object: named members, then indices.
  RValue array = Undefined();
  RValue items[] = {Real(1), Real(2)};
  JS_Array_Construct(array, nullptr, nullptr, 2, items);
  KKObjectBase* store = JS_Array_GetStore(array.obj);
  for (int32_t i = 0; i < 2; ++i) store->slots[i].flags = JS_PROPERTY_DEFAULT;
  array.obj->AddRealMember("name", 1, JS_PROPERTY_DEFAULT);
  RValue keys = CallMember(object, "keys", {array});
  EXPECT_EQ(ElementTexts(keys), (std::vector<std::string>{"name", "0", "1"}));

  RValue boxed = Construct(number, {Real(255)});
  EXPECT_EQ(Outcome([&] {
              return CallMember(g_JSNumberPrototype, "toString", {Real(16)}, boxed.obj);
            }),
            "ff");
  EXPECT_EQ(Outcome([&] { return CallMember(math, "pow", {Real(-8), Real(1.0 / 3)}); }), "nan");
  EXPECT_EQ(Outcome([&] { return CallMember(json, "parse", {String("[1,2]x")}); }),
            "SyntaxError: JSON.parse - unexpected non-whitespace character at pos 5 of input");

  RValue made = Construct(date, {Real(2021), Real(10), Real(15)});
  EXPECT_EQ(made.obj->FindMemberByName("[[PrimitiveValue]]")->real, 1636934400000.0);
  EXPECT_EQ(Outcome([&] { return CallMember(g_JSDatePrototype, "toISOString", {}, made.obj); }),
            "2021-11-15T00:00:00.000Z");
  RValue zulu = CallMember(date, "parse", {String("2020-01-02T03:04:05.678Z")});
  RValue ahead = CallMember(date, "parse", {String("2020-01-02T03:04:05.678+02:00")});
  EXPECT_EQ(zulu.real - ahead.real, 7200000);
  RValue now = CallMember(date, "now");
  EXPECT_EQ(std::fmod(now.real, 1000), 0);

  // Array methods through the prototype chain of an array the constructor
  // made: [1, hole, 3].join() drops the separator after the hole.
  RValue literal = Construct(GlobalMember("Array"), {Real(1), Real(2), Real(3)});
  RValue_Free(&JS_Array_GetStore(literal.obj)->slots[1]);
  JS_Array_GetStore(literal.obj)->slots[1].kind = KIND_UNSET;
  RValue join;
  JS_Get(literal.obj, &join, "join");
  ASSERT_EQ(RValue_Kind(&join), KIND_OBJECT);
  EXPECT_EQ(Outcome([&] {
              RValue text = Undefined();
              JS_CallFunction(JS_AsSelf(literal.obj), nullptr, &text, join.obj, 0, nullptr);
              return text;
            }),
            "1,3");

  // A String object's method through its prototype chain, positions in
  // UTF-16 code units.
  RValue text = Construct(GlobalMember("String"), {String("a\xC3\xB1" "b")});
  RValue index_of;
  JS_Get(text.obj, &index_of, "indexOf");
  ASSERT_EQ(RValue_Kind(&index_of), KIND_OBJECT);
  EXPECT_EQ(Outcome([&] {
              RValue found = Undefined();
              RValue b = String("b");
              JS_CallFunction(JS_AsSelf(text.obj), nullptr, &found, index_of.obj, 1, &b);
              RValue_Free(&b);
              return found;
            }),
            "2");

  // split by a pattern with a group, and a search after a two-byte
  // character: byte offsets.
  RValue pattern = Construct(GlobalMember("RegExp"), {String("a(x)")});
  RValue subject = Construct(GlobalMember("String"), {String("1ax2")});
  RValue pieces = CallMember(g_JSStringPrototype, "split", {pattern}, subject.obj);
  EXPECT_EQ(ElementTexts(pieces), (std::vector<std::string>{"1", "x", "2"}));
  RValue b = Construct(GlobalMember("RegExp"), {String("b")});
  RValue after = Construct(GlobalMember("String"), {String("\xC3\xB1" "b")});
  EXPECT_EQ(Outcome([&] { return CallMember(g_JSStringPrototype, "search", {b}, after.obj); }),
            "2");

  // The global functions go to the global object with its own set-up;
  // their function objects answer the same way.
  g_JSGlobalObject->AddObjectMember("parseInt", JS_NewNativeFunction(JS_ParseInt, 0, false), 6);
  EXPECT_EQ(Outcome([&] {
              return CallMember(g_JSGlobalObject, "parseInt", {String("0x1f"), Real(16)});
            }),
            "31");
}

}  // namespace
