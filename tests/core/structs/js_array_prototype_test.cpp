/*
 * Tests the Array prototype methods once InitStandardObjects has installed the global "Array"
 * constructor and g_JSArrayPrototype. Table rows build an Array object with MakeArray, call a
 * method through CallMember with that array as this, and compare Describe's text of the result, or
 * "Name: message" of what was thrown, and of the array afterwards. Native callbacks record the
 * index and array they were handed in globals that SetUp, TearDown and each table row clear.
 * Further tests cover generic methods on a plain object with a "length" member, comparator
 * truncation and the stack depth of sorting equal values.
 */
#include "runner/core/structs/js_array_prototype.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "language_test_support.h"
#include "runner/core/structs/js_array_sort.h"
#include "tests/support/standard_objects.h"

namespace {

using namespace language_test;

// What the callbacks below saw: the index of every call.
std::vector<int> g_seen_indices;
// The array each recording callback got as its last argument.
KKObjectBase* g_seen_array = nullptr;

// Converts any value with RValue_ToReal; used for elements, indices and accumulators alike.
double NumberOf(const RValue& v) { return RValue_ToReal(&v); }

void Doubling(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, NumberOf(args[0]) * 2);
}

void IsEven(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The number is truncated first, so 2.5 counts as even.
  RValue_SetBool(&result, int(NumberOf(args[0])) % 2 == 0);
}

// Records (element, index, array); true.
void Recording(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Index and array are read from the end of the arguments, so the same callback fits
  // forEach-style calls of three arguments and reduce calls of four.
  g_seen_indices.push_back(int(NumberOf(args[argc - 2])));
  g_seen_array = args[argc - 1].obj;
  RValue_SetBool(&result, true);
}

// Numbers add, strings concatenate.
void Adding(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Fixed positions match the reduce order: accumulator, element, index, array.
  g_seen_indices.push_back(int(NumberOf(args[2])));
  g_seen_array = args[3].obj;
  // A text accumulator concatenates, so reduceRight over 'a', 'b', 'c' builds 'c' + 'b' + 'a' =
  // 'cba'.
  if (RValue_Kind(&args[0]) == KIND_STRING) {
    const std::string text = TextOf(args[0]) + TextOf(args[1]);
    RValue_SetString(&result, text.c_str());
  } else {
    RValue_SetReal(&result, NumberOf(args[0]) + NumberOf(args[1]));
  }
}

// Appends to the array it walks.
void Pushing(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  g_seen_indices.push_back(int(NumberOf(args[1])));
  g_seen_array = args[2].obj;
  KKObjectBase* store = JS_Array_GetStore(args[2].obj);
  // Appends at slot_count straight through the store, past the length the method started with.
  JS_ArrayStore_Put(store, store->slot_count, &args[0]);
  RValue_SetUndefined(&result);
}

// Cuts the array it walks down to one element.
void Shrinking(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  g_seen_indices.push_back(int(NumberOf(args[argc - 2])));
  g_seen_array = args[argc - 1].obj;
  RValue one = Real(1);
  // Sets the walked array's length to 1, cutting off every later slot.
  JS_PutProperty(args[argc - 1].obj, &one, "length", false);
  RValue_SetBool(&result, true);
}

void NegativeHalf(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // -0.5 truncates to 0, so every pair counts as equal.
  RValue_SetReal(&result, -0.5);
}

void Throwing(RValue&, CInstance*, CInstance*, int32_t, RValue*) { JS_ThrowTypeError("boom"); }

// The value as the tables write it: numbers with %g, 's' for strings,
// "hole" for unset, arrays as [a,b].
std::string Describe(const RValue& v) {
  char text[64];
  switch (RValue_Kind(&v)) {
    case KIND_NUMBER:
      // %g prints 3.0 as "3" and 1e21 as "1e+21".
      std::snprintf(text, sizeof text, "%g", v.real);
      return text;
    case KIND_BOOL: return v.real != 0 ? "true" : "false";
    case KIND_STRING: return "'" + TextOf(v) + "'";
    case KIND_UNDEFINED: return "undefined";
    case KIND_NULL: return "null";
    case KIND_UNSET: return "hole";
    case KIND_OBJECT: {
      // An object without an element store prints as "object"; an Array object prints its slots,
      // nested arrays included.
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

class JSArrayPrototypeTest : public LanguageTest {
 protected:
  void SetUp() override {
    LanguageTest::SetUp();
    g_GameHeaderFlags.object_runtime = true;
    // Set together with object_runtime before InitStandardObjects builds the standard objects.
    g_GameHeaderFlags.bytecode_format = 17;
    InitStandardObjects();
    // Every test needs the global Array constructor that InitStandardObjects installs.
    ASSERT_NE(GlobalMember("Array"), nullptr);
    g_seen_indices.clear();
    g_seen_array = nullptr;
  }
  void TearDown() override {
    g_seen_indices.clear();
    g_seen_array = nullptr;
    LanguageTest::TearDown();
  }

  // An Array object of the items; an unset item leaves a hole. The items
  // are released.
  static RValue MakeArray(std::vector<RValue> items) {
    RValue array = Undefined();
    // The capacity is the item count, and every slot starts unset.
    JS_NewArrayObject(&array, nullptr, nullptr, int32_t(items.size()));
    KKObjectBase* store = JS_Array_GetStore(array.obj);
    for (size_t i = 0; i < items.size(); ++i) {
      // Unset items are skipped, so their slots stay holes.
      if (RValue_Kind(&items[i]) != KIND_UNSET) JS_ArrayStore_Put(store, int64_t(i), &items[i]);
      RValue_Free(&items[i]);
    }
    // Forcing the count makes trailing holes count too: {1, hole} puts only slot 0, giving count
    // 1, which becomes 2 here.
    store->slot_count = int32_t(items.size());
    return array;
  }

  static RValue Function(BuiltinRoutine routine) {
    // Wraps the routine as a native function object with length 0.
    return ObjectValue(JS_NewNativeFunction(routine, 0, false));
  }

  // The method's result as Describe writes it, or "Name: message" of what
  // it threw.
  static std::string Outcome(const char* method, KKObjectBase* self, std::vector<RValue> args) {
    std::string text;
    Thrown t = ThrownBy([&] {
      // The method is looked up on g_JSArrayPrototype and called with self as this.
      RValue v = CallMember(g_JSArrayPrototype, method, std::move(args), self);
      text = Describe(v);
      RValue_Free(&v);
    });
    // A throw yields "Name: message" instead of the result text.
    return t.thrown ? t.name + ": " + t.message : text;
  }
};

TEST_F(JSArrayPrototypeTest, PrototypeAndConstructorHaveTheirLayout) {
  KKObjectBase* constructor = GlobalMember("Array");
  EXPECT_STREQ(g_JSArrayPrototype->class_name, "[[Array]]");
  EXPECT_EQ(g_JSArrayPrototype->prototype, g_JSObjectPrototype);
  EXPECT_EQ(MemberObject(g_JSArrayPrototype, "constructor"), constructor);
  EXPECT_EQ(JS_GetInternalSlot(constructor, JS_INTERNAL_SLOT_0)->obj, g_JSArrayPrototype);
  const char* methods[] = {"toString", "toLocaleString", "concat", "join", "pop", "push",
                           "reverse", "shift", "slice", "sort", "splice", "unshift", "indexOf",
                           "lastIndexOf", "every", "some", "forEach", "map", "filter", "reduce",
                           "reduceRight"};
  for (const char* name : methods) {
    RValue* member = g_JSArrayPrototype->FindMemberByName(name);
    ASSERT_NE(member, nullptr) << name;
    // Each of the 21 methods is a hidden member of the prototype.
    EXPECT_EQ(member->flags, JS_PROPERTY_HIDDEN) << name;
  }
  RValue length;
  JS_Get(MemberObject(g_JSArrayPrototype, "slice"), &length, "length");
  // slice reports a length of 2.
  EXPECT_EQ(NumberOf(length), 2);

  // `new Array(1, 2)` through the constructor, and a method reached along
  // the new array's prototype chain.
  RValue made = Construct(constructor, {Real(1), Real(2)});
  EXPECT_EQ(made.obj->prototype, g_JSArrayPrototype);
  RValue join;
  JS_Get(made.obj, &join, "join");
  ASSERT_EQ(RValue_Kind(&join), KIND_OBJECT);
  RValue joined = Undefined();
  RValue dash = String("-");
  // join, found along the prototype chain, is called with "-" as separator.
  JS_CallFunction(JS_AsSelf(made.obj), nullptr, &joined, join.obj, 1, &dash);
  RValue_Free(&dash);
  EXPECT_EQ(TextOf(joined), "1-2");
  RValue_Free(&joined);
  RValue is_array = CallMember(constructor, "isArray", {made});
  EXPECT_EQ(Describe(is_array), "true");
}

TEST_F(JSArrayPrototypeTest, MethodsOnArrays) {
  const RValue hole = Unset();
  // In these rows a hole drops out of join along with its separator while undefined and null join
  // as empty text; concat skips holes and appends its number argument as the text '3'; reverse
  // turns a hole into undefined; slice keeps holes; indexOf matches Int32 1 against Real 1 but not
  // the text "1".
  struct Row {
    const char* method;
    std::vector<RValue> items;
    std::vector<RValue> args;
    const char* result;
    const char* after;
  } rows[] = {
      {"join", {Real(1), hole, Real(3)}, {}, "'1,3'", "[1,hole,3]"},
      {"join", {Real(1), Undefined(), Real(3)}, {}, "'1,,3'", "[1,undefined,3]"},
      {"join", {Real(1), Real(2)}, {Undefined()}, "'1undefined2'", "[1,2]"},
      {"join", {}, {}, "''", "[]"},
      {"toString", {Real(1), Null(), String("a")}, {}, "'1,,a'", "[1,null,'a']"},
      {"toLocaleString", {Real(1), hole, Real(3)}, {}, "'1,3'", "[1,hole,3]"},
      {"concat", {Real(1), hole, Real(2)}, {Real(3)}, "[1,2,'3']", "[1,hole,2]"},
      {"push", {Real(1), Real(2)}, {Real(3)}, "3", "[1,2,3]"},
      {"push", {Real(1)}, {Real(2), Real(3)}, "3", "[1,2,3]"},
      {"pop", {}, {}, "undefined", "[]"},
      {"pop", {Real(1), Real(2)}, {}, "2", "[1]"},
      // Deleting an element of an Array object leaves undefined there.
      {"shift", {Real(1), hole, Real(3)}, {}, "1", "[undefined,3]"},
      {"reverse", {Real(1), hole, Real(3), Real(4)}, {}, "[4,3,undefined,1]",
       "[4,3,undefined,1]"},
      {"slice", {Real(1), Real(2), Real(3), Real(4), Real(5)}, {Real(-2)}, "[4,5]", nullptr},
      {"slice", {Real(1), Real(2), Real(3), Real(4), Real(5)}, {Real(1), Real(-1)}, "[2,3,4]",
       nullptr},
      {"slice", {Real(1), hole, Real(3)}, {Real(0)}, "[1,hole,3]", nullptr},
      {"splice", {Real(1), Real(2), Real(3), Real(4)}, {Real(1), Real(2)}, "[2,3]", "[1,4]"},
      {"splice", {Real(1), Real(2), Real(3)}, {Real(1), Real(0), String("a"), String("b")}, "[]",
       "[1,'a','b',2,3]"},
      {"splice", {Real(1), Real(2), Real(3)}, {Real(-1), Real(5), String("x")}, "[3]",
       "[1,2,'x']"},
      // One argument deletes nothing.
      {"splice", {Real(1), Real(2), Real(3)}, {Real(1)}, "[]", "[1,2,3]"},
      {"unshift", {String("x")}, {String("a"), String("b")}, "3", "['a','b','x']"},
      {"unshift", {Real(1)}, {}, "1", "[1]"},
      {"indexOf", {Real(1), Real(2), Real(2)}, {Real(2), Real(2)}, "2", nullptr},
      {"indexOf", {Real(1), Real(2), Real(2)}, {Real(1), Real(-1)}, "-1", nullptr},
      {"indexOf", {Int32(1), hole, Undefined()}, {Real(1)}, "0", nullptr},
      {"indexOf", {Real(1), hole}, {}, "-1", nullptr},
      {"indexOf", {String("1")}, {Real(1)}, "-1", nullptr},
      {"lastIndexOf", {Real(1), Real(2), Real(2)}, {Real(2)}, "2", nullptr},
      {"lastIndexOf", {Real(2), Real(2), Real(1)}, {Real(2), Real(-1)}, "-1", nullptr},
      // A start at or past the length searches from the last element.
      {"lastIndexOf", {Real(2), Real(1), Real(2)}, {Real(2), Real(3)}, "2", nullptr},
      {"lastIndexOf", {Real(2), Real(1), Real(2)}, {Real(2), Real(1000)}, "2", nullptr},
      {"sort", {Real(10), Real(9), Undefined(), Real(1)}, {}, "[1,10,9,undefined]", nullptr},
      {"sort", {Real(1), Real(2)}, {Undefined()},
       "TypeError: Could not call comparison function from Array.prototype.sort", "[1,2]"},
      {"sort", {Real(3), Real(1), Real(2)}, {Real(3)},
       "TypeError: Could not call comparison function from Array.prototype.sort", "[3,1,2]"},
  };
  // Each row gets a fresh array; a null after skips the check of the array.
  for (Row& row : rows) {
    SCOPED_TRACE(std::string(row.method) + " -> " + row.result);
    RValue array = MakeArray(std::move(row.items));
    EXPECT_EQ(Outcome(row.method, array.obj, std::move(row.args)), row.result);
    if (row.after != nullptr) {
      EXPECT_EQ(Describe(array), row.after);
    }
  }
}

TEST_F(JSArrayPrototypeTest, UserComparatorResultsAreTruncated) {
  RValue array = MakeArray({Real(3), Real(1), Real(2)});
  // -0.5 counts as equal: only the pivot swaps move values.
  EXPECT_EQ(Outcome("sort", array.obj, {Function(NegativeHalf)}), "[1,3,2]");
  // A comparator's own TypeError comes out of sort unchanged.
  EXPECT_EQ(Outcome("sort", array.obj, {Function(Throwing)}), "TypeError: boom");
}

// The lowest stack address a comparator call saw.
uintptr_t g_lowest_frame = 0;

// Records the address of a local as a mark of stack depth and reports every pair as equal.
int EqualRecordingDepth(const RValue*, const RValue*, const RValue*) {
  volatile char here = 0;
  const auto address = reinterpret_cast<uintptr_t>(&here);
  // Keeps the lowest address seen; the check below subtracts it from an address taken before the
  // sort.
  if (g_lowest_frame == 0 || address < g_lowest_frame) g_lowest_frame = address;
  return 0;
}

TEST_F(JSArrayPrototypeTest, SortOfEqualValuesStaysShallow) {
  // Equal values leave one side of every split empty; recursing into the
  // other would nest one call per item.
  std::vector<RValue> items(4000, Real(7));
  volatile char top = 0;
  g_lowest_frame = 0;
  EXPECT_EQ(JS_QuickSort(items.data(), 0, int32_t(items.size()) - 1, EqualRecordingDepth, nullptr),
            0);
  // The deepest comparator call must lie less than 16384 bytes below the test's own frame.
  EXPECT_LT(reinterpret_cast<uintptr_t>(&top) - g_lowest_frame, 16384u);

  RValue array = MakeArray(std::vector<RValue>(200, Real(7)));
  // Through Array.prototype.sort, 200 equal values come back as they were; only the start of the
  // text is checked.
  EXPECT_EQ(Outcome("sort", array.obj, {}).substr(0, 6), "[7,7,7");
}

TEST_F(JSArrayPrototypeTest, GenericMethodsWorkThroughLengthAndNames) {
  KKObjectBase* object = NewPlain();
  // A plain object with length 5 and no elements.
  object->AddRealMember("length", 5, JS_PROPERTY_DEFAULT);
  // push writes the names "5" and "6" and returns the new length 7.
  EXPECT_EQ(Outcome("push", object, {String("a"), String("b")}), "7");
  EXPECT_EQ(MemberText(object, "5"), "a");
  EXPECT_EQ(MemberText(object, "6"), "b");
  // Each missing element drops the separator after it.
  EXPECT_EQ(Outcome("join", object, {}), "'a,b'");
  // pop takes "6" back and lowers the length to 6.
  EXPECT_EQ(Outcome("pop", object, {}), "'b'");
  EXPECT_EQ(NumberOf(*object->FindMemberByName("length")), 6);
  // slice(4) reads the names "4" and "5"; the missing "4" comes back as a hole.
  EXPECT_EQ(Outcome("slice", object, {Real(4)}), "[hole,'a']");
  // Store methods need an element store.
  EXPECT_EQ(Outcome("indexOf", object, {Real(1)}), "TypeError: NoMessage");
  EXPECT_EQ(Outcome("unshift", object, {Real(1)}), "TypeError: NoMessage");
  EXPECT_EQ(Outcome("sort", object, {}), "TypeError: NoMessage");
  EXPECT_EQ(Outcome("forEach", object, {Function(Recording)}), "TypeError: NoMessage");
  // concat converts a non-array this to a string.
  EXPECT_EQ(Outcome("concat", object, {Real(1)}), "['[object Object]','1']");

  // The empty name reads element 0.
  RValue array = MakeArray({String("zero")});
  RValue element;
  JS_Array_GetCallback(array.obj, &element, "");
  EXPECT_EQ(Describe(element), "'zero'");
}

TEST_F(JSArrayPrototypeTest, IterationMethods) {
  const RValue hole = Unset();
  // Every on an empty array is true and some is false; forEach skips the hole at index 1 while map
  // keeps it; reduce without a start value takes element 0 as accumulator and calls from index 1,
  // 1 + 2 + 3 = 6, while a start of 10 visits all three, 10 + 6 = 16; with Shrinking, reduce
  // returns the callback's true after one call.
  struct Row {
    const char* method;
    std::vector<RValue> items;
    BuiltinRoutine callback;
    std::vector<RValue> extra;
    const char* result;
    std::vector<int> indices;
  } rows[] = {
      {"every", {}, Recording, {}, "true", {}},
      {"some", {}, Recording, {}, "false", {}},
      {"every", {Real(2), Real(3), Real(4)}, IsEven, {}, "false", {}},
      {"some", {Real(1), Real(2), Real(3)}, IsEven, {}, "true", {}},
      {"forEach", {Real(1), hole, Real(3)}, Recording, {}, "undefined", {0, 2}},
      {"map", {Real(1), hole, Real(3)}, Doubling, {}, "[2,hole,6]", {}},
      {"filter", {Real(5), Real(6), Real(7), Real(8)}, IsEven, {}, "[6,8]", {}},
      {"reduce", {Real(1), Real(2), Real(3)}, Adding, {}, "6", {1, 2}},
      {"reduce", {Real(1), Real(2), Real(3)}, Adding, {Real(10)}, "16", {0, 1, 2}},
      {"reduceRight", {String("a"), String("b"), String("c")}, Adding, {}, "'cba'", {1, 0}},
      // An empty store without an initial value: slot 0 reads as a hole.
      {"reduce", {}, Adding, {}, "hole", {}},
      {"reduceRight", {}, Adding, {}, "hole", {}},
      // Elements appended by the callback are not visited.
      {"forEach", {Real(1), Real(2)}, Pushing, {}, "undefined", {0, 1}},
      // Slots cut off by the callback read as holes and are skipped.
      {"forEach", {Real(1), Real(2), Real(3)}, Shrinking, {}, "undefined", {0}},
      {"reduce", {Real(1), Real(2), Real(3)}, Shrinking, {Real(0)}, "true", {0}},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(std::string(row.method) + " -> " + row.result);
    g_seen_indices.clear();
    g_seen_array = nullptr;
    RValue array = MakeArray(std::move(row.items));
    // The callback comes first, then the row's extra arguments such as a start value.
    std::vector<RValue> args = {Function(row.callback)};
    for (RValue& v : row.extra) args.push_back(v);
    EXPECT_EQ(Outcome(row.method, array.obj, std::move(args)), row.result);
    // IsEven and Doubling record nothing, so the index list is checked only for the recording
    // callbacks.
    if (row.callback != IsEven && row.callback != Doubling) {
      EXPECT_EQ(g_seen_indices, row.indices);
    }
    // The array passed is checked only where some call was expected.
    if (!row.indices.empty()) {
      EXPECT_EQ(g_seen_array, array.obj);
    }
  }
}

TEST_F(JSArrayPrototypeTest, IterationNeedsACallableCallback) {
  const char* methods[] = {"every", "some", "forEach", "map", "filter", "reduce", "reduceRight"};
  for (const char* method : methods) {
    SCOPED_TRACE(method);
    RValue array = MakeArray({Real(1)});
    // The expected text names a comparison function for every iteration method.
    const std::string expected =
        std::string("TypeError: Could not call comparison function from Array.prototype.") +
        method;
    // A number and a missing callback are refused alike.
    EXPECT_EQ(Outcome(method, array.obj, {Real(1)}), expected);
    EXPECT_EQ(Outcome(method, array.obj, {}), expected);
  }
  RValue array = MakeArray({Real(1), Real(2)});
  // A callback's own TypeError comes out of map unchanged.
  EXPECT_EQ(Outcome("map", array.obj, {Function(Throwing)}), "TypeError: boom");
}

}  // namespace
