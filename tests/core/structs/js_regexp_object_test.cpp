/*
 * Drives the RegExp object and the String methods that take patterns through the standard objects
 * the fixture builds, checking every result as a short text. Describe turns a value into that
 * text. Outcome runs a call and gives either that text or the thrown error's name and message. The
 * On helpers set this to a String object, a plain object with a toString, or a regexp before
 * calling a prototype method. Further tests compare JS_RegExp_MatchFrom against plain PCRE
 * searches at successive offsets and pin the flag words of the members.
 */
#include "runner/core/structs/js_regexp_object.h"

#include <pcre.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "language_test_support.h"
#include "tests/support/standard_objects.h"

namespace {

using namespace language_test;

// The text of the objects TextHolder makes.
std::string g_holder_text;

// Returns the current g_holder_text, so OnLongText can hand a text of any length to String methods
// as this.
void HolderText(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetString(&result, g_holder_text.c_str());
}

void ReturnsX(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetString(&result, "X");
}

class JSRegExpObjectTest : public LanguageTest {
 protected:
  // Each test runs with the object runtime on, bytecode format 17 and freshly built standard
  // objects, then reads RegExp and String from the globals.
  void SetUp() override {
    LanguageTest::SetUp();
    g_GameHeaderFlags.object_runtime = true;
    g_GameHeaderFlags.bytecode_format = 17;
    InitStandardObjects();
    regexp = GlobalMember("RegExp");
    string = GlobalMember("String");
    ASSERT_NE(regexp, nullptr);
  }

  // The value as the tables write it: texts as they are, numbers with %g,
  // arrays as [a,b], or "Name: message" of what was thrown.
  static std::string Describe(const RValue& v) {
    // 64 bytes hold any %g rendering of a double.
    char digits[64];
    switch (RValue_Kind(&v)) {
      case KIND_STRING: return TextOf(v);
      case KIND_NUMBER:
        std::snprintf(digits, sizeof digits, "%g", v.real);
        return digits;
      case KIND_BOOL: return v.real != 0 ? "true" : "false";
      case KIND_NULL: return "null";
      case KIND_UNDEFINED: return "undefined";
      // Arrays are found through their element store and printed element by element; other objects
      // are just object. An empty array and one holding a single empty string both print as [],
      // and [,,,] is four empty strings.
      case KIND_OBJECT: {
        KKObjectBase* store = JS_Array_GetStore(v.obj);
        if (store == nullptr) return "object";
        std::string out = "[";
        for (int32_t i = 0; i < store->slot_count; ++i) {
          if (i > 0) out += ",";
          out += Describe(store->slots[i]);
        }
        return out + "]";
      }
      default: return "?";
    }
  }

  template <typename F>
  static std::string Outcome(F&& call) {
    std::string text;
    // A throw anywhere in the call skips the describing, and the error's name and message are
    // returned instead.
    Thrown t = ThrownBy([&] {
      RValue v = call();
      text = Describe(v);
      RValue_Free(&v);
    });
    return t.thrown ? t.name + ": " + t.message : text;
  }

  // With no flags the constructor gets the pattern as its only argument.
  RValue New(const char* pattern, const char* flags = nullptr) {
    std::vector<RValue> args = {String(pattern)};
    if (flags != nullptr) args.push_back(String(flags));
    return Construct(regexp, std::move(args));
  }

  std::string OnText(const char* text, const char* method, std::vector<RValue> args) {
    RValue object = Construct(string, {String(text)});
    return Outcome([&] { return CallMember(g_JSStringPrototype, method, std::move(args), object.obj); });
  }

  // A `this` whose text is long: an object whose toString gives it (a
  // String object would hold one member per character).
  std::string OnLongText(const std::string& text, const char* method, std::vector<RValue> args) {
    g_holder_text = text;
    // The holder's toString member is hidden and returns g_holder_text; the text is cleared
    // afterwards so no later test sees it.
    KKObjectBase* holder = NewPlain();
    holder->AddObjectMember("toString", JS_NewNativeFunction(HolderText, 0, false),
                            JS_PROPERTY_HIDDEN);
    std::string out = Outcome(
        [&] { return CallMember(g_JSStringPrototype, method, std::move(args), holder); });
    g_holder_text.clear();
    return out;
  }

  std::string OnRegExp(KKObjectBase* rx, const char* method, std::vector<RValue> args) {
    return Outcome([&] { return CallMember(g_JSRegExpPrototype, method, std::move(args), rx); });
  }

  static double LastIndex(KKObjectBase* rx) {
    // lastIndex is read as a number whatever kind it holds.
    return RValue_ToReal(rx->FindMemberByName("lastIndex"));
  }

  KKObjectBase* regexp = nullptr;
  KKObjectBase* string = nullptr;
};

TEST_F(JSRegExpObjectTest, ConstructionAndPrototypeMethods) {
  // Flags g and i set global and ignoreCase; multiline stays false and lastIndex starts at 0.
  RValue rx = New("a+", "gi");
  EXPECT_EQ(Describe(*rx.obj->FindMemberByName("source")), "a+");
  EXPECT_EQ(Describe(*rx.obj->FindMemberByName("global")), "true");
  EXPECT_EQ(Describe(*rx.obj->FindMemberByName("ignoreCase")), "true");
  EXPECT_EQ(Describe(*rx.obj->FindMemberByName("multiline")), "false");
  EXPECT_EQ(LastIndex(rx.obj), 0);
  EXPECT_EQ(OnRegExp(rx.obj, "toString", {}), "/a+/gi");

  // A repeated flag and an unknown flag are both malformed; an unbalanced pattern fails with a
  // SyntaxError whose message comes from the compiler, so only its prefix is checked.
  EXPECT_EQ(Outcome([&] { return Construct(regexp, {String("a"), String("gg")}); }),
            "SyntaxError: malformed flags in RegExp");
  EXPECT_EQ(Outcome([&] { return Construct(regexp, {String("a"), String("x")}); }),
            "SyntaxError: malformed flags in RegExp");
  EXPECT_EQ(Outcome([&] { return Construct(regexp, {String("(")}); }).substr(0, 13),
            "SyntaxError: ");
  // A regexp passed together with flags is a TypeError; a regexp alone is copied with its source
  // and flags.
  EXPECT_EQ(Outcome([&] { return Construct(regexp, {rx, String("g")}); }),
            "TypeError: flags is not undefined at RegExp construction");
  RValue copy = Construct(regexp, {rx});
  EXPECT_EQ(OnRegExp(copy.obj, "toString", {}), "/a+/gi");
  // Called without new it constructs alike.
  RValue called = Undefined();
  RValue call_args[] = {String("c+"), String("m")};
  // Called as a plain function with no this, RegExp still builds a regexp; the argument strings
  // are freed by the caller.
  JS_CallFunction(nullptr, nullptr, &called, regexp, 2, call_args);
  for (RValue& v : call_args) RValue_Free(&v);
  EXPECT_EQ(OnRegExp(called.obj, "toString", {}), "/c+/m");

  RValue ab = New("(a)b");
  // Without g, exec returns the whole match then group 1, and lastIndex reads 3, the end of ab in
  // xab.
  EXPECT_EQ(OnRegExp(ab.obj, "exec", {String("xab")}), "[ab,a]");
  EXPECT_EQ(LastIndex(ab.obj), 3);
  // The result array also carries index 1, where ab starts, and the input text.
  RValue array = CallMember(g_JSRegExpPrototype, "exec", {String("xab")}, ab.obj);
  EXPECT_EQ(RValue_ToReal(array.obj->FindMemberByName("index")), 1);
  EXPECT_EQ(TextOf(*array.obj->FindMemberByName("input")), "xab");
  // A group below the highest that took part reads as the empty text, one
  // above it as undefined.
  RValue groups = New("(x)?(b)(c)?");
  EXPECT_EQ(OnRegExp(groups.obj, "exec", {String("ab")}), "[b,,b,undefined]");

  RValue a = New("a", "g");
  std::vector<std::string> seen;
  // Four global execs over banana find matches at 1, 3 and 5, then null, after which lastIndex is
  // back to 0.
  for (int i = 0; i < 4; ++i) {
    RValue r = CallMember(g_JSRegExpPrototype, "exec", {String("banana")}, a.obj);
    seen.push_back(RValue_Kind(&r) == KIND_NULL
                       ? "null"
                       : Describe(*r.obj->FindMemberByName("index")));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "3", "5", "null"}));
  EXPECT_EQ(LastIndex(a.obj), 0);

  RValue b = New("b", "g");
  // A successful global test on abc still leaves lastIndex reading 0.
  EXPECT_EQ(OnRegExp(b.obj, "test", {String("abc")}), "true");
  EXPECT_EQ(LastIndex(b.obj), 0);

  // The prototype has the class but no pattern.
  EXPECT_EQ(OnRegExp(g_JSRegExpPrototype, "exec", {String("a")}), "TypeError: NoMessage");
  EXPECT_EQ(OnRegExp(g_JSRegExpPrototype, "test", {String("a")}), "TypeError: NoMessage");
  // A plain object without a pattern is refused the same way.
  EXPECT_EQ(OnRegExp(NewPlain(), "toString", {}), "TypeError: NoMessage");
}

TEST_F(JSRegExpObjectTest, StringMethodsWithPatterns) {
  KKObjectBase* replacer = JS_NewNativeFunction(ReturnsX, 0, false);
  // Each row builds a regexp from pattern and flags, puts it first among the arguments and calls
  // the method on text. Worked: an empty global match on abc finds empty matches at 0, 1, 2 and 3,
  // shown as [,,,]; /(a)(n)?/g on banana matches an, an, a, and the last has no group 2, so <$2$1>
  // gives <a>.
  struct Row {
    const char* text;
    const char* method;
    const char* pattern;  // null: the argument is the text that follows
    const char* flags;
    std::vector<RValue> args;
    const char* expected;
  } rows[] = {
      {"abc", "search", "b", "", {}, "1"},
      {"\xC3\xB1" "b", "search", "b", "", {}, "2"},
      {"abc", "search", "z", "", {}, "-1"},
      {"foo", "match", "o", "g", {}, "[o,o]"},
      {"foo", "match", "o", "", {}, "[o]"},
      {"foo", "match", "z", "g", {}, "null"},
      {"abc", "match", "", "g", {}, "[,,,]"},
      {"abc", "replace", "b", "", {String("[$&]")}, "a[b]c"},
      {"abc", "replace", "b", "", {String("$`")}, "aac"},
      {"abc", "replace", "b", "", {ObjectValue(replacer)}, "aXc"},
      {"banana", "replace", "a", "g", {String("o")}, "bonono"},
      {"banana", "replace", "(a)(n)?", "g", {String("<$2$1>")}, "b<na><na><a>"},
      {"abc", "replace", "", "g", {String("-")}, "-a-b-c-"},
      {"1ax2", "split", "a(x)", "", {}, "[1,x,2]"},
      {"", "split", "x", "", {}, "[]"},
      {"", "split", "(?:)", "", {}, "[]"},
      {"a1b2c", "split", "\\d", "", {Real(2)}, "[a,b]"},
      {"abc", "split", "", "", {}, "[a,b,c]"},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(std::string(row.method) + " /" + row.pattern + "/ on " + row.text);
    // The row's extra arguments follow the regexp.
    std::vector<RValue> args = {New(row.pattern, row.flags)};
    for (RValue& v : row.args) args.push_back(v);
    EXPECT_EQ(OnText(row.text, row.method, std::move(args)), row.expected);
  }
  // split of the empty text by /x/ gives one empty string.
  RValue x = New("x");
  EXPECT_EQ(OnText("", "split", {x}), "[]");
}

TEST_F(JSRegExpObjectTest, StringMethodsWithTexts) {
  KKObjectBase* replacer = JS_NewNativeFunction(ReturnsX, 0, false);
  // Worked: replacing b in abc with $'$$$x$ gives c for $', one $ for $$, and keeps $x and the
  // trailing $ as written, so a + c$$x$ + c = ac$$x$c. Split with no separator returns the whole
  // text as one element, which Describe also prints as [a,b].
  struct Row {
    const char* text;
    const char* method;
    std::vector<RValue> args;
    const char* expected;
  } rows[] = {
      {"abc", "replace", {String("b"), String("[$&]")}, "a[b]c"},
      {"abc", "replace", {String("b"), String("$`")}, "aac"},
      {"abc", "replace", {String("b"), String("$'$$$x$")}, "ac$$x$c"},
      {"abc", "replace", {String("b"), ObjectValue(replacer)}, "aXc"},
      {"abc", "replace", {String(""), ObjectValue(replacer)}, "Xabc"},
      {"abc", "replace", {String("z"), String("y")}, "abc"},
      // A needle whose last character the text cuts short matches fewer
      // bytes of the text than it has.
      {"a\xE2", "replace", {String("a\xE2\x80\x80"), String("[$&$']")}, "[a\xE2]"},
      {"a,b,,c", "split", {String(",")}, "[a,b,,c]"},
      {"a,b,,c", "split", {String(","), Real(2)}, "[a,b]"},
      {"a,b", "split", {String(","), Real(0)}, "[]"},
      {"a,b", "split", {}, "[a,b]"},
      {"", "split", {String("")}, "[]"},
      {"", "split", {String(",")}, "[]"},
      {"abc", "match", {String("b")}, "[b]"},
      {"abc", "search", {String("c")}, "2"},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(std::string(row.method) + " on " + row.text);
    EXPECT_EQ(OnText(row.text, row.method, std::move(row.args)), row.expected);
  }
  // A replacement of any length: no fixed block.
  std::string big(40000, 'a');
  // The needle a occurs 40000 times but only the first is replaced, by 40000 characters, giving
  // 79999.
  EXPECT_EQ(OnLongText(big, "replace", {String("a"), String(big.c_str())}).size(),
            big.size() * 2 - 1);
}

// The search the matching used to make: after "no match" from i, again
// from i + 1 and on. Kept here to show the single search finds the same.
std::vector<int> RetryStarts(pcre* code, const char* s, int length) {
  // For each start, tries pcre_exec at start, start + 1 and onward until a call gives anything but
  // no match; any other negative code ends the search. 30 ints leave room for ten capture pairs,
  // since pcre keeps the last third as workspace. After an empty match the next start moves one
  // past it, or the loop would find the same empty match forever.
  std::vector<int> starts;
  int vector[30];
  int start = 0;
  while (start <= length) {
    int rc = PCRE_ERROR_NOMATCH;
    int i = start;
    for (; i <= length; ++i) {
      rc = pcre_exec(code, nullptr, s, length, i, 0, vector, 30);
      if (rc != PCRE_ERROR_NOMATCH) break;
    }
    if (rc < 0) break;
    starts.push_back(vector[0]);
    start = vector[1] == start ? vector[1] + 1 : vector[1];
  }
  return starts;
}

TEST_F(JSRegExpObjectTest, SingleSearchFindsWhatTheRetryLoopFinds) {
  const char* patterns[] = {"a", "b+", "(?:)", "x|$", "^a", "\\bw", "(a)(b)?", "[^a]", "a$"};
  const char* subjects[] = {"banana", "abba", "", "a\nab", "wa w", "xxxxa"};
  for (const char* pattern : patterns) {
    const char* error = nullptr;
    int offset = 0;
    // Each pattern is compiled with JavaScript rules once, shared by all subjects, and freed after
    // them.
    pcre* code = pcre_compile(pattern, PCRE_JAVASCRIPT_COMPAT, &error, &offset, nullptr);
    ASSERT_NE(code, nullptr) << pattern;
    for (const char* subject : subjects) {
      SCOPED_TRACE(std::string(pattern) + " on " + subject);
      // The regexp under test is built by the runtime from the same pattern with g.
      RValue rx = New(pattern, "g");
      std::vector<int> single;
      const int length = int(std::strlen(subject));
      int vector[30];
      int count = 0;
      int start = 0;
      while (start <= length) {
        // JS_RegExp_MatchFrom gives the match end, or a negative number when there is none, and
        // leaves the offsets in vector; the same empty-match step as RetryStarts follows.
        const int end = JS_RegExp_MatchFrom(rx.obj, subject, length, vector, 30, &count, start);
        if (end < 0) break;
        single.push_back(vector[0]);
        start = end == start ? end + 1 : end;
      }
      EXPECT_EQ(single, RetryStarts(code, subject, length));
    }
    pcre_free(code);
  }
}

TEST_F(JSRegExpObjectTest, ReplaceOverALongTextIsLinear) {
  // A megabyte without a match: one search, not one per offset.
  std::string text(1 << 20, 'b');
  RValue rx = New("a", "g");
  // 1 << 20 bytes with no a: the output is exactly as long as the input.
  EXPECT_EQ(OnLongText(text, "replace", {rx, String("x")}).size(), text.size());
  // More than a hundred matches are all replaced.
  RValue every = New("b", "g");
  // 500 matches, every one replaced.
  EXPECT_EQ(OnLongText(std::string(500, 'b'), "replace", {every, String("c")}),
            std::string(500, 'c'));
  // Catastrophic backtracking ends at the match limit as no match.
  RValue slow = New("(a+)+$");
  // Forty a's then b makes the nested repetition fail only after very many attempts; the test
  // expects false with nothing thrown.
  EXPECT_EQ(OnRegExp(slow.obj, "test", {String(std::string(40, 'a').append("b").c_str())}),
            "false");
}

}  // namespace

namespace {

// The flag words scripts see through property descriptors and for-in.
TEST_F(JSRegExpObjectTest, MembersCarryTheirFlagWords) {
  // Pins the flags word of each member on a regexp instance and on the RegExp and String
  // prototypes; the words are compared as given.
  RValue rx = New("a");
  struct Row {
    KKObjectBase* holder;
    const char* name;
    uint32_t flags;
  };
  const Row rows[] = {
      {rx.obj, "source", 0},           {rx.obj, "global", 0},
      {rx.obj, "ignoreCase", 0},       {rx.obj, "multiline", 0},
      {rx.obj, "lastIndex", 4},        {g_JSRegExpPrototype, "toString", 6},
      {g_JSRegExpPrototype, "exec", 6}, {g_JSRegExpPrototype, "test", 6},
      {g_JSRegExpPrototype, "constructor", 0}, {g_JSStringPrototype, "charAt", 6},
      {g_JSStringPrototype, "length", 0}, {g_JSStringPrototype, "[[PrimitiveValue]]", 0},
  };
  for (const Row& row : rows) {
    // HasMember is asserted first so a missing member stops the test before FindMemberByName is
    // dereferenced.
    ASSERT_TRUE(row.holder->HasMember(row.name)) << row.name;
    EXPECT_EQ(row.holder->FindMemberByName(row.name)->flags, row.flags) << row.name;
  }
  // The RegExp constructor keeps its prototype in internal slot 0, with its own flags word.
  const RValue* slot0 = JS_GetInternalSlot(regexp, JS_INTERNAL_SLOT_0);
  ASSERT_NE(slot0, nullptr);
  EXPECT_EQ(slot0->obj, g_JSRegExpPrototype);
  EXPECT_EQ(slot0->flags, 6u);
}

}  // namespace
