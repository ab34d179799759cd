/*
 * Tests the String wrapper object of the script runtime: construction and its per-character index
 * members, [[Get]] on those indices, the constructor's fromCharCode, and each String prototype
 * method, including on malformed UTF-8. The fixture builds the standard objects and keeps the
 * String constructor. Method and Element each build a fresh String object from C text. Each passes
 * what the runtime returns or throws through Outcome, which turns it into one text, so every
 * expectation is a plain string comparison.
 */
#include "runner/core/structs/js_string_object.h"

#include <cstdio>
#include <string>
#include <vector>

#include "language_test_support.h"
#include "tests/support/standard_objects.h"

namespace {

using namespace language_test;

class JSStringObjectTest : public LanguageTest {
 protected:
  // Sets the runtime flags, then builds the standard objects, then fetches the global String
  // constructor. The ASSERT ends setup early if the lookup found nothing, so no test body runs
  // with a null constructor.
  void SetUp() override {
    LanguageTest::SetUp();
    g_GameHeaderFlags.object_runtime = true;
    g_GameHeaderFlags.bytecode_format = 17;
    InitStandardObjects();
    constructor = GlobalMember("String");
    ASSERT_NE(constructor, nullptr);
  }

  // The value as the tables write it: numbers with %g, texts as they are,
  // or "Name: message" of what the call threw.
  template <typename F>
  static std::string Outcome(F&& call) {
    std::string text;
    // text is assigned only when call returns. If call throws, ThrownBy records the name and
    // message instead, and the lambda's later steps, including the free, never run.
    Thrown t = ThrownBy([&] {
      RValue v = call();
      char digits[64];
      switch (RValue_Kind(&v)) {
        case KIND_STRING: text = TextOf(v); break;
        case KIND_NUMBER:
          std::snprintf(digits, sizeof digits, "%g", v.real);
          text = digits;
          break;
        case KIND_UNDEFINED: text = "undefined"; break;
        case KIND_UNSET: text = "unset"; break;
        // Any other kind gives a marker text starting "? kind", which the malformed-UTF-8 test
        // checks for.
        default: text = "? kind " + std::to_string(RValue_Kind(&v)); break;
      }
      RValue_Free(&v);
    });
    return t.thrown ? t.name + ": " + t.message : text;
  }

  // A method of the String prototype called on a String object of text.
  std::string Method(const char* text, const char* name, std::vector<RValue> args) {
    // The object is passed as self, so the prototype method runs with it as receiver. It is left
    // for the fixture, which frees every object a test made.
    RValue object = Construct(constructor, {String(text)});
    return Outcome([&] { return CallMember(g_JSStringPrototype, name, std::move(args), object.obj); });
  }

  // [[Get]] of the name on a String object of text.
  std::string Element(const char* text, const char* name) {
    RValue object = Construct(constructor, {String(text)});
    return Outcome([&] {
      RValue v;
      JS_Get(object.obj, &v, name);
      return v;
    });
  }

  KKObjectBase* constructor = nullptr;
};

TEST_F(JSStringObjectTest, StringObjectsAndTheirIndices) {
  // The literal is four bytes but three characters: length is 3 and only indices 0 to 2 exist as
  // own members, so length counts characters rather than bytes.
  RValue object = Construct(constructor, {String("a\xC3\xB1" "b")});
  EXPECT_STREQ(object.obj->class_name, "String");
  EXPECT_EQ(object.obj->prototype, g_JSStringPrototype);
  EXPECT_EQ(RValue_ToReal(object.obj->FindMemberByName("length")), 3);
  for (const char* name : {"0", "1", "2"}) {
    ASSERT_NE(object.obj->FindMemberByName(name), nullptr) << name;
    EXPECT_EQ(object.obj->FindMemberByName(name)->flags, JS_PROPERTY_DEFAULT) << name;
  }
  // Index 1 yields the whole two-byte sequence, not a single byte. Index 3 equals the length and
  // falls outside.
  EXPECT_EQ(Element("a\xC3\xB1" "b", "1"), "\xC3\xB1");
  EXPECT_EQ(Element("a\xC3\xB1" "b", "3"), "undefined");
  // Not an index: the lookup goes on along the chain, which has no "01".
  EXPECT_EQ(Element("a\xC3\xB1" "b", "01"), "unset");
  EXPECT_EQ(Element("a\xC3\xB1" "b", "length"), "3");
  // A four-byte sequence spans two positions, so index 1 yields its second half, written on its
  // own as three bytes. indexOf and substring in the Methods table count the same way.
  EXPECT_EQ(Element("\xF0\x9F\x98\x80", "1"), "\xED\xB8\x80");

  // Two code units given apart join into one four-byte character, the same one indexed above.
  EXPECT_EQ(Outcome([&] { return CallMember(constructor, "fromCharCode", {Real(0xD83D), Real(0xDE00)}); }),
            "\xF0\x9F\x98\x80");
  EXPECT_EQ(Outcome([&] { return CallMember(constructor, "fromCharCode", {Real(0xE000), Real(65)}); }),
            "\xEE\x80\x80" "A");
  EXPECT_EQ(Outcome([&] { return CallMember(constructor, "fromCharCode", {Real(127)}); }), "\x7F");
  // A zero code unit ends the resulting text, so the 65 after it never shows.
  EXPECT_EQ(Outcome([&] { return CallMember(constructor, "fromCharCode", {Real(0), Real(65)}); }), "");
  // Each value is taken modulo 65536: -65471 + 65536 = 65, the code of "A".
  EXPECT_EQ(Outcome([&] { return CallMember(constructor, "fromCharCode", {Real(-65471)}); }), "A");
  // 0xD83D followed by a value it does not pair with is dropped, leaving only "A". As the last
  // argument it is kept and written as three bytes.
  EXPECT_EQ(Outcome([&] { return CallMember(constructor, "fromCharCode", {Real(0xD83D), Real(65)}); }),
            "A");
  EXPECT_EQ(Outcome([&] { return CallMember(constructor, "fromCharCode", {Real(0xD83D)}); }),
            "\xED\xA0\xBD");

  // Called with no String receiver, toString throws a TypeError whose message text is NoMessage.
  EXPECT_EQ(Outcome([&] { return CallMember(g_JSStringPrototype, "toString"); }),
            "TypeError: NoMessage");
  // Constructed with no argument, the object wraps an empty text of length 0.
  RValue empty = Construct(constructor);
  EXPECT_EQ(RValue_ToReal(empty.obj->FindMemberByName("length")), 0);
  EXPECT_EQ(Outcome([&] { return CallMember(g_JSStringPrototype, "valueOf", {}, empty.obj); }), "");
}

TEST_F(JSStringObjectTest, Methods) {
  // Notable rows: charAt out of range gives an empty text while charCodeAt gives 0, and charCodeAt
  // with no argument reads position 0 (97). indexOf clamps a start of 10 to the length 3 for an
  // empty search, and with no argument searches for the text "undefined". slice counts negative
  // positions from the end, while substring clamps them to 0 and swaps a reversed pair. The
  // toLocale case methods throw ReferenceError. trim keeps a leading 0x0B byte but removes the
  // multibyte sequences at both ends.
  struct Row {
    const char* text;
    const char* method;
    std::vector<RValue> args;
    const char* expected;
  } rows[] = {
      {"abc", "charAt", {Real(5)}, ""},
      {"abc", "charAt", {Real(1)}, "b"},
      {"a\xC3\xB1", "charAt", {Real(1)}, "\xC3\xB1"},
      {"abc", "charCodeAt", {Real(5)}, "0"},
      {"abc", "charCodeAt", {}, "97"},
      {"ab", "concat", {String("c"), Real(1), Null()}, "abc1null"},
      {"abc", "indexOf", {String(""), Real(10)}, "3"},
      {"abcbc", "indexOf", {String("bc"), Real(2)}, "3"},
      {"abc", "indexOf", {String("x")}, "-1"},
      {"a\xC3\xB1" "b", "indexOf", {String("b")}, "2"},
      {"\xF0\x9F\x98\x80" "b", "indexOf", {String("b")}, "2"},
      {"aundefined", "indexOf", {}, "1"},
      {"abcbc", "lastIndexOf", {String("bc")}, "3"},
      {"aXa", "lastIndexOf", {String("a"), Undefined()}, "0"},
      {"aXa", "lastIndexOf", {String("a"), Real(-1)}, "-1"},
      {"aXa", "lastIndexOf", {String("")}, "3"},
      {"a", "localeCompare", {String("b")}, "-1"},
      {"\xC3\xB1", "localeCompare", {String("z")}, "1"},
      {"a", "localeCompare", {String("a")}, "0"},
      {"hello", "slice", {Real(-2)}, "lo"},
      {"hello", "slice", {Real(1), Real(-1)}, "ell"},
      {"hello", "slice", {Real(3), Real(1)}, ""},
      {"hello", "substring", {Real(3), Real(1)}, "el"},
      {"hello", "substring", {Real(-3)}, "hello"},
      {"\xF0\x9F\x98\x80" "x", "substring", {Real(1)}, "\xED\xB8\x80" "x"},
      {"\xC3\x9F", "toUpperCase", {}, "\xC3\x9F"},
      {"\xC3\x80\xCE\xA3\xD0\x90Q", "toLowerCase", {}, "\xC3\xA0\xCF\x83\xD0\xB0q"},
      {"abc\xC3\xA0", "toUpperCase", {}, "ABC\xC3\x80"},
      // Beyond the 16-bit range: DESERET CAPITAL LONG I and its small letter.
      {"\xF0\x90\x90\x80" "A", "toLowerCase", {}, "\xF0\x90\x90\xA8" "a"},
      {"\xF0\x90\x90\xA8", "toUpperCase", {}, "\xF0\x90\x90\x80"},
      {"abc", "toLocaleUpperCase", {}, "ReferenceError: unimplemented function"},
      {"abc", "toLocaleLowerCase", {}, "ReferenceError: unimplemented function"},
      {"\x0B" "a ", "trim", {}, "\x0B" "a"},
      {" \t\xC2\xA0x y\xE2\x80\xA8\r\n", "trim", {}, "x y"},
      {"   ", "trim", {}, ""},
      {"", "trim", {}, ""},
  };
  // args are moved into each call, so every row is used once. SCOPED_TRACE names the method and
  // text in any failure.
  for (Row& row : rows) {
    SCOPED_TRACE(std::string(row.method) + " of " + row.text);
    EXPECT_EQ(Method(row.text, row.method, std::move(row.args)), row.expected);
  }
}

// For every malformed text and every method, the call must give a string, number, undefined or
// unset, or throw. Any other kind shows as "? kind" and fails.
TEST_F(JSStringObjectTest, InvalidUTF8InEveryMethod) {
  // Lead bytes whose followers the text lacks, stray followers and bytes no
  // sequence starts with: every method stays within the text.
  const char* texts[] = {"\xF0", "a\xE2\x82", "\x80\xBF", ("\xFF\xFE" "a"), "x\xC3"};
  struct Call {
    const char* method;
    std::vector<double> args;
  } calls[] = {
      {"toString", {}}, {"charAt", {0}},     {"charCodeAt", {1}}, {"concat", {}},
      {"indexOf", {}},  {"lastIndexOf", {}}, {"localeCompare", {}}, {"slice", {0}},
      {"substring", {0, 9}}, {"toLowerCase", {}}, {"toUpperCase", {}}, {"trim", {}},
  };
  for (const char* text : texts) {
    for (const Call& call : calls) {
      SCOPED_TRACE(std::string(call.method) + " of " + text);
      std::vector<RValue> args;
      for (double x : call.args) args.push_back(Real(x));
      // Methods with no numbers listed that take a text argument (concat, indexOf, lastIndexOf,
      // localeCompare) get the same malformed text as argument, so both sides are malformed.
      if (args.empty() && std::string(call.method) != "toString" &&
          std::string(call.method) != "toLowerCase" && std::string(call.method) != "toUpperCase" &&
          std::string(call.method) != "trim") {
        args.push_back(String(text));
      }
      const std::string out = Method(text, call.method, std::move(args));
      // rfind from position 0 returns 0 only when out starts with "? kind".
      EXPECT_NE(out.rfind("? kind", 0), 0u) << out;
    }
    // Reading index 0 has no expectation: the lookup and the free need only complete on each
    // malformed text.
    RValue object = Construct(constructor, {String(text)});
    RValue v;
    JS_Get(object.obj, &v, "0");
    RValue_Free(&v);
  }
  // Case mapping keeps the bytes it cannot read.
  EXPECT_EQ(Method("a\xE2\x82", "toUpperCase", {}), "A\xE2\x82");
}

}  // namespace
