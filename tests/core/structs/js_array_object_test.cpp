/*
 * Tests Array objects: their layout, the constructor's length rules, the length accessor, how the
 * element store grows, which names reach the store and which the members, delete, arguments
 * objects and the sort routines. SetUp installs a fresh plain object named "[[Array]]" as
 * g_JSArrayPrototype, so arrays made in a test get it as their prototype. Element reads through
 * JS_Get as script would, while Slots reads the store's slots directly, letting a test tell a hole
 * (an unset slot) from undefined. Sort tests run JS_Array_Sort with native comparators and call
 * JS_SortCompareDefault, JS_SortCompareUser and JS_QuickSort directly.
 */
#include "runner/core/structs/js_array_object.h"

#include <string>
#include <vector>

#include "language_test_support.h"
#include "runner/core/script/js_builtins.h"
#include "runner/core/structs/js_array_sort.h"
#include "runner/core/structs/js_function.h"

namespace {

using namespace language_test;

class JSArrayObjectTest : public LanguageTest {
 protected:
  void SetUp() override {
    LanguageTest::SetUp();
    g_GameHeaderFlags.object_runtime = true;
    array_prototype_ = NewPlain();
    array_prototype_->class_name = "[[Array]]";
    // New arrays pick up this prototype, which NewArrayObjectHasItsLayout checks.
    g_JSArrayPrototype = array_prototype_;
  }

  // An array literal: elements enumerable, holes where an argument is unset.
  static KKObjectBase* Literal(std::vector<RValue> items) {
    // F_JS_NewArray takes every argument as an element: a single number such as 5 becomes the one
    // element 5, unlike JS_Array_Construct, which reads it as a length.
    return Call(F_JS_NewArray, std::move(items)).obj;
  }

  static KKObjectBase* Store(KKObjectBase* array) { return JS_Array_GetStore(array); }

  // The element as [[Get]] reads it: a number, a text, "undefined",
  // "hole" (unset) or "?".
  static std::string Element(KKObjectBase* array, const char* name) {
    RValue v;
    JS_Get(array, &v, name);
    std::string text;
    switch (RValue_Kind(&v)) {
      // Numbers are shown truncated to int, so 1.5 would read "1".
      case KIND_NUMBER: text = std::to_string(int(v.real)); break;
      case KIND_STRING: text = TextOf(v); break;
      case KIND_UNDEFINED: text = "undefined"; break;
      case KIND_UNSET: text = "hole"; break;
      default: text = "?"; break;
    }
    RValue_Free(&v);
    return text;
  }

  // The store's slots 0 .. length - 1, as Element names them.
  static std::vector<std::string> Slots(KKObjectBase* array) {
    std::vector<std::string> out;
    KKObjectBase* store = Store(array);
    // Only slots below slot_count are listed; spare capacity beyond it is not.
    for (int32_t i = 0; i < store->slot_count; ++i) {
      const RValue& v = store->slots[i];
      switch (RValue_Kind(&v)) {
        case KIND_NUMBER: out.push_back(std::to_string(int(v.real))); break;
        case KIND_STRING: out.push_back(TextOf(v)); break;
        case KIND_UNDEFINED: out.push_back("undefined"); break;
        case KIND_UNSET: out.push_back("hole"); break;
        default: out.push_back("?"); break;
      }
    }
    return out;
  }

  static double Length(KKObjectBase* array) {
    RValue v;
    JS_Get(array, &v, "length");
    // -1 marks a length that did not read as a number.
    return RValue_Kind(&v) == KIND_NUMBER ? v.real : -1;
  }

  KKObjectBase* array_prototype_ = nullptr;
};

TEST_F(JSArrayObjectTest, NewArrayObjectHasItsLayout) {
  RValue value = Undefined();
  // Reserves room for 5 elements: capacity 5, count 0, every reserved slot unset.
  JS_NewArrayObject(&value, nullptr, nullptr, 5);
  KKObjectBase* array = value.obj;
  EXPECT_STREQ(array->class_name, "Array");
  EXPECT_EQ(array->prototype, array_prototype_);
  EXPECT_TRUE(array->IsExtensible());
  EXPECT_EQ(array->delete_callback, JS_Object_Delete);

  RValue length = Own(array, "length");
  EXPECT_TRUE(JS_IsAccessor(&length));
  EXPECT_EQ(length.flags, JS_PROPERTY_HIDDEN);
  EXPECT_EQ(Length(array), 0);

  // Internal slot 0 holds an object whose "constructor" leads back to the array, and internal slot
  // 1 holds the element store; both carry flags 0.
  const RValue* holder = JS_GetInternalSlot(array, JS_INTERNAL_SLOT_0);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->flags, 0u);
  RValue constructor = Own(holder->obj, "constructor");
  EXPECT_EQ(constructor.obj, array);

  const RValue* store = JS_GetInternalSlot(array, JS_INTERNAL_SLOT_1);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->flags, 0u);
  EXPECT_EQ(store->obj->slot_count, 0);
  EXPECT_EQ(store->obj->slot_capacity, 5);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(RValue_Kind(&store->obj->slots[i]), KIND_UNSET);
}

TEST_F(JSArrayObjectTest, ConstructorReadsASingleNumberAsTheLength) {
  RValue text = String("s");
  // A single Real, Int32 or Int64 argument is a length and leaves that many holes; a single text
  // is an element; two arguments are two elements; none makes an empty array.
  struct Case {
    std::vector<RValue> args;
    std::vector<std::string> slots;
  } cases[] = {
      {{Real(3)}, {"hole", "hole", "hole"}},
      {{Int32(2)}, {"hole", "hole"}},
      {{Int64(0)}, {}},
      {{text}, {"s"}},
      {{Real(1), Real(2)}, {"1", "2"}},
      {{}, {}},
  };
  for (Case& c : cases) {
    RValue result = Call(JS_Array_Construct, c.args);
    ASSERT_EQ(RValue_Kind(&result), KIND_OBJECT);
    EXPECT_EQ(Slots(result.obj), c.slots);
    EXPECT_EQ(Length(result.obj), double(c.slots.size()));
  }
  // Elements of several arguments are hidden; a single one keeps its flags.
  RValue two = Call(JS_Array_Construct, {Real(1), Real(2)});
  EXPECT_EQ(Store(two.obj)->slots[0].flags, JS_PROPERTY_HIDDEN);
  RValue flagged = Bool(true);
  flagged.flags = JS_PROPERTY_ENUMERABLE;
  RValue one = Call(JS_Array_Construct, {flagged});
  EXPECT_EQ(RValue_Kind(&Store(one.obj)->slots[0]), KIND_BOOL);
  EXPECT_EQ(Store(one.obj)->slots[0].flags, JS_PROPERTY_ENUMERABLE);
  RValue_Free(&text);
}

TEST_F(JSArrayObjectTest, ConstructorRejectsLengthsNoArrayCanHave) {
  // Rejected are negative, fractional and NaN lengths, 2^32 as a Real or Int64, -1 as an Int32,
  // and also 4294967295; each throws RangeError with the message "NoMessage".
  for (RValue bad : {Real(-1), Real(1.5), g_JSNaN, Real(4294967296.0), Int32(-1),
                     Int64(0x100000000LL), Real(4294967295.0)}) {
    Thrown t = ThrownBy([&] { Call(JS_Array_Construct, {bad}); });
    EXPECT_EQ(t.name, "RangeError");
    EXPECT_EQ(t.message, "NoMessage");
  }
}

TEST_F(JSArrayObjectTest, IsArrayOnlyForObjectsOfClassArray) {
  RValue script_array = Undefined();
  // RValue_GetWritableElement turns the undefined value into a script array, for which isArray
  // must answer false.
  RValue_GetWritableElement(&script_array, 0);
  struct Case {
    std::vector<RValue> args;
    bool expected;
  } cases[] = {
      {{ObjectValue(Literal({Real(1)}))}, true},
      {{ObjectValue(array_prototype_)}, false},
      {{script_array}, false},
      {{ObjectValue(NewPlain())}, false},
      {{}, false},
  };
  // Only the array from Literal answers true; the prototype does not, although its class name is
  // "[[Array]]", and neither does a call with no arguments.
  for (Case& c : cases) {
    RValue result = Call(JS_Array_IsArray, c.args);
    EXPECT_EQ(RValue_Kind(&result), KIND_BOOL);
    EXPECT_EQ(result.real != 0, c.expected);
  }
  RValue_Free(&script_array);
}

TEST_F(JSArrayObjectTest, LengthWritesTruncateAndExtendTheStore) {
  KKObjectBase* array = Literal({});
  for (int32_t i = 0; i < 5; ++i) {
    RValue text = String("x");
    JS_ArrayStore_Put(Store(array), i, &text);
    RValue_Free(&text);
  }
  // Five puts into an empty literal fit its starting capacity of 8.
  ASSERT_EQ(Store(array)->slot_capacity, 8);

  RValue two = Real(2);
  JS_PutProperty(array, &two, "length", false);
  // Shrinking the length sets the capacity to exactly the new length, 8 down to 2, dropping the
  // slots past it.
  EXPECT_EQ(Store(array)->slot_capacity, 2);
  EXPECT_EQ(Length(array), 2);
  EXPECT_EQ(Slots(array), (std::vector<std::string>{"x", "x"}));

  RValue ten = Real(10);
  JS_PutProperty(array, &ten, "length", false);
  // Growing the length to 10 fills slots 2 to 9 with undefined, not holes.
  EXPECT_EQ(Store(array)->slot_capacity, 10);
  EXPECT_EQ(Length(array), 10);
  EXPECT_EQ(Element(array, "9"), "undefined");
  EXPECT_EQ(RValue_Kind(&Store(array)->slots[2]), KIND_UNDEFINED);

  // A length no store can take, a setter call without its argument and a
  // self that is no Array object change nothing.
  RValue wraps = Real(-1);
  // -1 cannot be a store length, so this write is ignored.
  JS_PutProperty(array, &wraps, "length", false);
  RValue scratch = Undefined();
  JS_Array_SetLength(scratch, JS_AsSelf(array), nullptr, 0, nullptr);
  KKObjectBase* plain = NewPlain();
  JS_Array_SetLength(scratch, JS_AsSelf(plain), nullptr, 1, &ten);
  EXPECT_EQ(Length(array), 10);
  EXPECT_EQ(Store(array)->slot_capacity, 10);

  RValue out = Real(7);
  // The getter gives 0 for an object that is not an Array object, overwriting the 7 placed in out.
  JS_Array_GetLength(&out, plain);
  EXPECT_EQ(out.real, 0);
}

TEST_F(JSArrayObjectTest, StoreGrowsByHalfItsCapacityAndLeavesGapsAsHoles) {
  KKObjectBase* array = Literal({});
  KKObjectBase* store = Store(array);
  ASSERT_EQ(store->slot_capacity, 8);
  RValue one = Real(1);
  // Index 20 lies past 8 + 8 / 2 = 12, so the capacity goes straight to 21, just enough for the
  // index, and slots 0 to 19 stay holes.
  EXPECT_TRUE(JS_ArrayStore_Put(store, 20, &one));
  EXPECT_EQ(store->slot_capacity, 21);
  EXPECT_EQ(store->slot_count, 21);
  EXPECT_EQ(store->slots[20].flags, JS_PROPERTY_HIDDEN);
  EXPECT_EQ(Element(array, "19"), "hole");
  EXPECT_EQ(Element(array, "20"), "1");

  std::vector<int32_t> capacities;
  // Each put at slot_count that finds the store full grows it by half its capacity,
  // integer-divided: 21 + 10 = 31, 31 + 15 = 46, 46 + 23 = 69.
  for (int32_t i = 21; i < 60; ++i) {
    JS_ArrayStore_Put(store, i, &one);
    if (capacities.empty() || capacities.back() != store->slot_capacity) {
      capacities.push_back(store->slot_capacity);
    }
  }
  EXPECT_EQ(capacities, (std::vector<int32_t>{31, 46, 69}));

  // An element of the store as the value survives the store's growth.
  RValue text = String("kept");
  JS_ArrayStore_Put(store, 0, &text);
  RValue_Free(&text);
  // The value is slot 0 of the very store that must grow to 501 slots, and "kept" must still
  // arrive at slot 500.
  EXPECT_TRUE(JS_ArrayStore_Put(store, 500, &store->slots[0]));
  EXPECT_EQ(TextOf(store->slots[500]), "kept");

  // A negative index and JS_ARRAY_MAX_LENGTH are refused, and the count stays 501.
  EXPECT_FALSE(JS_ArrayStore_Put(store, -1, &one));
  EXPECT_FALSE(JS_ArrayStore_Put(store, JS_ARRAY_MAX_LENGTH, &one));
  EXPECT_EQ(store->slot_count, 501);
}

TEST_F(JSArrayObjectTest, NumericNamesReachTheStoreAndOthersTheMembers) {
  // A literal of one number holds that number, so the store starts as [5] and the write to "0"
  // replaces it.
  KKObjectBase* array = Literal({Real(5)});
  RValue seven = Real(7);
  EXPECT_EQ(JS_PutProperty(array, &seven, "3", false), JS_PUT_DONE);
  EXPECT_EQ(JS_PutProperty(array, &seven, "0", false), JS_PUT_DONE);
  EXPECT_EQ(JS_PutProperty(array, &seven, "name", false), JS_PUT_DONE);
  // "3" extends the count to 4 with holes at 1 and 2; "name" is not numeric and becomes a member.
  EXPECT_EQ(Slots(array), (std::vector<std::string>{"7", "hole", "hole", "7"}));
  EXPECT_EQ(Element(array, "name"), "7");
  EXPECT_EQ(Element(array, ""), "7");
  EXPECT_EQ(Element(array, "1"), "hole");
  // Past the count, "9" reads undefined; inside it, the unset slot 1 reads as a hole.
  EXPECT_EQ(Element(array, "9"), "undefined");

  // Names and keys beyond every store neither wrap onto an element nor
  // write anywhere.
  EXPECT_EQ(Element(array, "4294967296"), "undefined");
  EXPECT_EQ(Element(array, "99999999999999999999999"), "undefined");
  // With the throw flag off a numeric name too large for any store is refused; with it on,
  // 2147483647 throws.
  EXPECT_EQ(JS_Array_PutCallback(array, "99999999999999999999999", &seven, false), JS_PUT_REFUSED);
  EXPECT_EQ(JS_Array_PutCallback(array, "2147483647", &seven, true), JS_PUT_THROW);
  const RValue self = ObjectValue(array);
  RValue out;
  // Keys no store can hold make GetIndexed return false and set out to undefined.
  for (RValue key : {Real(4294967296.0), Real(-1), Int64(-5), Int64(1LL << 40), g_JSNaN}) {
    EXPECT_FALSE(JS_Array_GetIndexed(&self, &key, &out));
    EXPECT_EQ(RValue_Kind(&out), KIND_UNDEFINED);
  }
  // Fractional, negative, too large, NaN and undefined keys write nothing, so the count stays 4.
  for (RValue key : {Real(1.5), Real(-1), Int32(-1), Real(1e300), g_JSNaN, Undefined()}) {
    EXPECT_FALSE(JS_Array_PutIndexed(&self, &key, &seven));
  }
  EXPECT_EQ(Store(array)->slot_count, 4);

  // An object that inherits the Array callbacks reads its own members and
  // then the array's elements.
  RValue child = Undefined();
  RValue_SetNewObject(&child);
  child.obj->prototype = array;
  EXPECT_EQ(Element(child.obj, "0"), "7");

  // Other objects answer with the member named by the key's text.
  KKObjectBase* plain = NewPlain();
  Define(plain, "2", Real(8), JS_PROPERTY_DEFAULT);
  const RValue plain_value = ObjectValue(plain);
  RValue two = Int32(2);
  // For an object that is not an Array, the key 2 becomes the name "2" and its member's 8 comes
  // back.
  EXPECT_TRUE(JS_Array_GetIndexed(&plain_value, &two, &out));
  EXPECT_EQ(out.real, 8);
}

TEST_F(JSArrayObjectTest, DeleteByIndexLeavesUndefinedInsideTheStore) {
  KKObjectBase* array = Literal({Real(0), Real(1), Real(2), Real(3), Real(4)});
  // "3" lies inside the store and answers true; "7" lies past it and answers false; "x" is an
  // ordinary name and answers true; a numeric name too large for any store answers false.
  struct Case {
    const char* name;
    bool result;
  } cases[] = {{"3", true}, {"7", false}, {"x", true}, {"99999999999999999999", false}};
  for (const Case& c : cases) {
    RValue out;
    array->delete_callback(array, &out, c.name, false);
    EXPECT_EQ(RValue_Kind(&out), KIND_BOOL);
    EXPECT_EQ(out.real != 0, c.result) << c.name;
  }
  // The deleted slot holds undefined with flags 0, not a hole.
  EXPECT_EQ(Slots(array), (std::vector<std::string>{"0", "1", "2", "undefined", "4"}));
  EXPECT_EQ(Store(array)->slots[3].flags, 0u);
}

// Serves as the callee of the arguments object; it does nothing.
void NoCode(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

TEST_F(JSArrayObjectTest, ArgumentsObjectsReadAndWriteTheirElements) {
  KKObjectBase* function = JS_NewNativeFunction(NoCode, 0, false);
  RValue args[2] = {Real(10), Real(11)};
  RValue value = Undefined();
  // Two arguments make an arguments object whose length reads 2.
  JS_CreateArgumentsObject(&value, function, 2, args, false);
  KKObjectBase* arguments = value.obj;
  EXPECT_EQ(Element(arguments, "1"), "11");
  EXPECT_EQ(Element(arguments, "length"), "2");

  RValue twelve = Real(12);
  // Index 1 lies inside the store, so the write replaces that element.
  EXPECT_EQ(JS_PutProperty(arguments, &twelve, "1", false), JS_PUT_DONE);
  EXPECT_EQ(Element(arguments, "1"), "12");
  // An index past the store is an ordinary member, written twice without
  // reaching past the store.
  EXPECT_EQ(JS_PutProperty(arguments, &twelve, "5", false), JS_PUT_DONE);
  EXPECT_EQ(JS_PutProperty(arguments, &twelve, "5", false), JS_PUT_DONE);
  EXPECT_EQ(Element(arguments, "5"), "12");

  RValue out;
  // Deleting element 0 answers true and leaves undefined in its slot.
  arguments->delete_callback(arguments, &out, "0", false);
  EXPECT_EQ(out.real, 1);
  EXPECT_EQ(Element(arguments, "0"), "undefined");
}

// --- Sorting ------------------------------------------------------------------

int g_compare_calls = 0;

// Compares two numbers; a hole sorts first.
void NumericOrder(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  ++g_compare_calls;
  ASSERT_EQ(argc, 2);
  const bool hole_a = RValue_Kind(&args[0]) == KIND_UNSET;
  const bool hole_b = RValue_Kind(&args[1]) == KIND_UNSET;
  // Holes order by double(hole_b) - double(hole_a): a hole against a number gives -1, a number
  // against a hole 1, two holes 0; otherwise the real fields are subtracted, so 3 against 10 gives
  // -7.
  double order = hole_a || hole_b ? double(hole_b) - double(hole_a) : args[0].real - args[1].real;
  RValue_SetReal(&result, order);
}

void Throws(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  RValue thrown = Real(5);
  // Throws the number 5, not an error object.
  JS_ThrowValue(&thrown);
}

// The array Truncates empties; each test sets it before sorting.
KKObjectBase* g_victim = nullptr;

// Empties the array being sorted, then compares as NumericOrder.
void Truncates(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  RValue zero = Real(0);
  // Every call sets the length to 0 before comparing the two values it was handed.
  JS_PutProperty(g_victim, &zero, "length", false);
  NumericOrder(result, self, other, argc, args);
}

void Returns(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Returning the first argument lets JS_SortCompareUser see exactly the value under test.
  RValue_CopyConstruct(&result, &args[0]);
}

TEST_F(JSArrayObjectTest, DefaultSortOrdersTextsWithUndefinedLast) {
  KKObjectBase* array = Literal({Undefined(), Real(10), Unset(), Real(9), Real(1)});
  RValue result = Call(JS_Array_Sort, {}, JS_AsSelf(array));
  // Sort returns its own this.
  EXPECT_EQ(result.obj, array);
  // A hole sorts by its text "[[unknown]]".
  EXPECT_EQ(Slots(array), (std::vector<std::string>{"1", "10", "9", "hole", "undefined"}));
  // After the sort, slot 0 carries JS_PROPERTY_DEFAULT flags.
  EXPECT_EQ(Store(array)->slots[0].flags, JS_PROPERTY_DEFAULT);

  RValue a = Undefined(), b = Real(1);
  // Undefined orders after any value: 1 when it comes first, -1 when second, and 1 even against
  // itself.
  EXPECT_EQ(JS_SortCompareDefault(nullptr, &a, &b), 1);
  EXPECT_EQ(JS_SortCompareDefault(nullptr, &b, &a), -1);
  EXPECT_EQ(JS_SortCompareDefault(nullptr, &a, &a), 1);
  RValue high = String("\xC3\xA9"), low = String("z");
  // "z" sorts before the text whose first byte is 0xC3, the order of its bytes read unsigned (0x7A
  // before 0xC3).
  EXPECT_EQ(JS_SortCompareDefault(nullptr, &low, &high), -1);
  RValue_Free(&high);
  RValue_Free(&low);
}

TEST_F(JSArrayObjectTest, UserSortCallsTheComparatorWithHolesAsTheyAre) {
  // In the expected order the hole comes first, since NumericOrder ranks it lowest.
  KKObjectBase* array = Literal({Real(3), Unset(), Real(-2), Real(10), Undefined(), Real(3)});
  KKObjectBase* compare = JS_NewNativeFunction(NumericOrder, 2, false);
  g_compare_calls = 0;
  Call(JS_Array_Sort, {ObjectValue(compare)}, JS_AsSelf(array));
  EXPECT_GT(g_compare_calls, 0);
  // Undefined reads as 0 in the comparator's subtraction.
  EXPECT_EQ(Slots(array), (std::vector<std::string>{"hole", "-2", "undefined", "3", "3", "10"}));
}

TEST_F(JSArrayObjectTest, UserComparatorTakesTheSignOfItsTruncatedResult) {
  KKObjectBase* f = JS_NewNativeFunction(Returns, 2, false);
  const RValue comparator = ObjectValue(f);
  RValue text = String("1");
  struct Case {
    RValue value;
    int expected;
  } cases[] = {{Real(0.7), 0},     {Real(-3), -1},  {Real(-0.5), 0}, {Real(1e300), 1},
               {Real(-1e300), -1}, {g_JSNaN, 0},    {Int32(5), 1},   {Int64(-5), -1},
               {text, 0},          {Undefined(), 0}};
  for (Case& c : cases) {
    RValue other = Real(0);
    // The result is truncated toward zero before its sign is taken: 0.7 and -0.5 count as equal,
    // -3 gives -1, 1e300 and -1e300 give 1 and -1, NaN gives 0, and the text "1" and undefined
    // give 0.
    EXPECT_EQ(JS_SortCompareUser(&comparator, &c.value, &other), c.expected);
  }
  RValue plain = ObjectValue(NewPlain()), x = Real(1);
  // A comparator that is not a function gives JS_SORT_ABORT_CONVERSION.
  EXPECT_EQ(JS_SortCompareUser(&plain, &x, &x), JS_SORT_ABORT_CONVERSION);
  RValue_Free(&text);
}

TEST_F(JSArrayObjectTest, SortRejectsWhatItCannotCallOrConvert) {
  KKObjectBase* array = Literal({Real(2), Real(1)});
  // Undefined, a number and a plain object are all refused with the same TypeError.
  for (RValue bad : {Undefined(), Real(1), ObjectValue(NewPlain())}) {
    Thrown t = ThrownBy([&] { Call(JS_Array_Sort, {bad}, JS_AsSelf(array)); });
    EXPECT_EQ(t.name, "TypeError");
    EXPECT_EQ(t.message, "Could not call comparison function from Array.prototype.sort");
  }
  // An object without toString or valueOf cannot become a text.
  KKObjectBase* bare = NewPlain();
  KKObjectBase* mixed = Literal({Real(1), ObjectValue(bare)});
  Thrown t = ThrownBy([&] { Call(JS_Array_Sort, {}, JS_AsSelf(mixed)); });
  EXPECT_EQ(t.message, "Could not convert array entry to string in call to Array.prototype.sort.");
  // The first array still reads 2, 1 after the refused calls.
  EXPECT_EQ(Slots(array), (std::vector<std::string>{"2", "1"}));
}

TEST_F(JSArrayObjectTest, AComparatorThatThrowsOrEmptiesTheArrayLeavesNothingBroken) {
  RValue text = String("t");
  KKObjectBase* array = Literal({Real(2), text, Real(1)});
  RValue_Free(&text);
  KKObjectBase* thrower = JS_NewNativeFunction(Throws, 2, false);
  Thrown t = ThrownBy([&] { Call(JS_Array_Sort, {ObjectValue(thrower)}, JS_AsSelf(array)); });
  EXPECT_TRUE(t.thrown);
  // The throw leaves every element in its slot and order.
  EXPECT_EQ(Slots(array), (std::vector<std::string>{"2", "t", "1"}));

  g_victim = array;
  KKObjectBase* truncates = JS_NewNativeFunction(Truncates, 2, false);
  // The comparator empties the array mid-sort; sort still returns the array, now of length 0.
  RValue result = Call(JS_Array_Sort, {ObjectValue(truncates)}, JS_AsSelf(array));
  EXPECT_EQ(result.obj, array);
  EXPECT_EQ(Length(array), 0);
}

int CompareInts(const RValue*, const RValue* a, const RValue* b) {
  // Three-way comparison of the real fields; the first parameter is unused and passed as nullptr
  // here.
  return a->real < b->real ? -1 : (a->real > b->real ? 1 : 0);
}

TEST_F(JSArrayObjectTest, QuickSortSortsAnyOrderAndManyEqualValues) {
  std::vector<RValue> items;
  uint32_t seed = 12345;
  for (int32_t i = 0; i < 2000; ++i) {
    // Linear congruential steps from seed 12345 give 2000 values between 0 and 49, so each value
    // repeats many times.
    seed = seed * 1103515245u + 12345u;
    items.push_back(Real(double((seed >> 16) % 50)));
  }
  // The bounds are inclusive, so the last index is size - 1; a finished sort returns 0.
  EXPECT_EQ(JS_QuickSort(items.data(), 0, int32_t(items.size()) - 1, CompareInts, nullptr), 0);
  for (size_t i = 1; i < items.size(); ++i) ASSERT_LE(items[i - 1].real, items[i].real);

  std::vector<RValue> equal(5000, Real(1));
  EXPECT_EQ(JS_QuickSort(equal.data(), 0, int32_t(equal.size()) - 1, CompareInts, nullptr), 0);
  // A range whose low bound 3 passes its high bound 2 is empty and also returns 0.
  EXPECT_EQ(JS_QuickSort(equal.data(), 3, 2, CompareInts, nullptr), 0);
}

}  // namespace
