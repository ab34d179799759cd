/*
 * Tests Property accessor objects, which hold a target, a getter and a setter as pointer members.
 * Getter and Setter record each call in g_seen, and Getter returns the object in g_getter_gives
 * when one is set, so a test can check the GC write barrier. The tests cover the property's
 * layout, whether the accessor runs on its bound target or on the passed self, the errors raised
 * for a missing function or a null self, suppressed errors, plain values that are copied and
 * assigned, and the barrier.
 */
#include "runner/core/foundation/property.h"

#include <gtest/gtest.h>

#include <string>

#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/structs/js_function.h"
#include "tests/support/collected_test.h"

namespace {

using namespace test_support;

// What the last accessor call saw.
struct Seen {
  // Counts calls across records, since each call stores calls + 1 in the new record.
  int calls = 0;
  CInstance* self = nullptr;
  CInstance* other = nullptr;
  // Stays -1 until a call records its argument count.
  int32_t argc = -1;
  int64_t index = 0;
  double written = 0;
  uint32_t index_kind = 0;
};
Seen g_seen;
KKObjectBase* g_getter_gives = nullptr;

RValue& Getter(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** args) {
  // The getter receives the index in args[0]; its raw i64 and its kind are recorded.
  g_seen = Seen{g_seen.calls + 1, self, other, argc, args[0]->i64, 0, args[0]->kind};
  // When set, the result becomes that object, so a test can check an object read through a getter;
  // otherwise the result is 42.
  if (g_getter_gives != nullptr) {
    // Releases whatever result held before its fields are overwritten by hand.
    RValue_Free(&result);
    result.obj = g_getter_gives;
    result.kind = KIND_OBJECT;
  } else {
    RValue_SetReal(&result, 42);
  }
  return result;
}

RValue& Setter(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** args) {
  // The setter receives the written value in args[0] and the index in args[1].
  g_seen = Seen{g_seen.calls + 1, self, other, argc, args[1]->i64, args[0]->real, args[1]->kind};
  return result;
}

class PropertyTest : public CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    g_seen = Seen{};
    g_getter_gives = nullptr;
  }
  // Undoes the GC state the barrier test changes: the new-object generation, the owner stack and
  // the remembered sets.
  void TearDown() override {
    GC_Shutdown();
    GC_SetNewObjectGeneration(0);
    while (GCOwner_Top() != nullptr) GCOwner_PopOne();
    ClearRememberedSets();
    CollectedTest::TearDown();
  }
};

TEST_F(PropertyTest, AccessorObjectsHoldTargetGetterAndSetterAsPointers) {
  KKObjectBase* target = NewStruct();
  KKObjectBase* p = Property_Create(target, Getter, nullptr);
  EXPECT_EQ(p->object_kind, OBJECT_KIND_PROPERTY);
  EXPECT_STREQ(p->class_name, "Property");
  EXPECT_EQ(p->prototype, nullptr);
  EXPECT_EQ(p->flags, OBJECT_FLAG_EXTENSIBLE);
  // Member ids 0, 1 and 2 hold the target, the getter and the setter as raw pointers with no
  // flags; a missing setter is stored as a null pointer.
  struct Case {
    int32_t id;
    void* pointer;
  } cases[] = {{0, target}, {1, reinterpret_cast<void*>(Getter)}, {2, nullptr}};
  for (const Case& c : cases) {
    RValue* slot = p->FindSlot(c.id);
    ASSERT_NE(slot, nullptr) << c.id;
    EXPECT_EQ(slot->kind, uint32_t(KIND_PTR)) << c.id;
    EXPECT_EQ(slot->flags, 0u) << c.id;
    EXPECT_EQ(slot->ptr, c.pointer) << c.id;
  }
}

TEST_F(PropertyTest, ReadsAndWritesRunTheAccessorOnItsTargetOrTheSelf) {
  KKObjectBase* target = NewStruct();
  KKObjectBase* self = NewStruct();
  // A null bound target makes a dynamically bound property, which runs on the self passed to
  // Property_Get and Property_Set. A bound property uses its target as both self and other.
  for (KKObjectBase* bound : {target, static_cast<KKObjectBase*>(nullptr)}) {
    KKObjectBase* expected = bound != nullptr ? bound : self;
    RValue accessor = ObjectValue(Property_Create(bound, Getter, Setter));

    RValue r = Real(1);
    // Index 3 reaches the getter as one KIND_INT64 argument, and the getter's 42 overwrites the
    // real 1.
    Property_Get(&r, &accessor, JS_AsSelf(self), 3);
    EXPECT_EQ(r.real, 42);
    EXPECT_EQ(g_seen.self, JS_AsSelf(expected));
    EXPECT_EQ(g_seen.other, JS_AsSelf(expected));
    EXPECT_EQ(g_seen.argc, 1);
    EXPECT_EQ(g_seen.index_kind, uint32_t(KIND_INT64));
    EXPECT_EQ(g_seen.index, 3);

    RValue x = Real(7);
    // WHOLE_VALUE_INDEX is passed through the same way, as the setter's second argument.
    Property_Set(&accessor, &x, JS_AsSelf(self), WHOLE_VALUE_INDEX);
    EXPECT_EQ(g_seen.self, JS_AsSelf(expected));
    EXPECT_EQ(g_seen.argc, 1);
    EXPECT_EQ(g_seen.written, 7);
    EXPECT_EQ(g_seen.index_kind, uint32_t(KIND_INT64));
    EXPECT_EQ(g_seen.index, WHOLE_VALUE_INDEX);
    // The accessor value itself is not replaced by a write.
    EXPECT_EQ(accessor.obj->object_kind, OBJECT_KIND_PROPERTY);
  }
}

// A missing getter on a bound property, or no self for an unbound one, raises before any accessor
// runs, so g_seen.calls stays 0.
TEST_F(PropertyTest, MissingFunctionsAndSelfAreReported) {
  KKObjectBase* target = NewStruct();
  RValue no_getter = ObjectValue(Property_Create(target, nullptr, nullptr));
  RValue unbound = ObjectValue(Property_Create(nullptr, Getter, Setter));
  RValue r = Real(1);
  RValue x = Real(2);
  EXPECT_EQ(RaisedMessage([&] { Property_Get(&r, &no_getter, nullptr, 0); }),
            "Unable to get property");
  EXPECT_EQ(RaisedMessage([&] { Property_Set(&no_getter, &x, nullptr, 0); }),
            "Unable to set property");
  EXPECT_EQ(RaisedMessage([&] { Property_Get(&r, &unbound, nullptr, 0); }),
            "Dynamically bound property called with NULL self");
  EXPECT_EQ(RaisedMessage([&] { Property_Set(&unbound, &x, nullptr, 0); }),
            "Dynamically bound property called with NULL self");
  EXPECT_EQ(g_seen.calls, 0);
}

// Under ErrorSuppressScope the same failures leave an error pending and make the read result
// undefined even when it held a string. The write leaves the accessor value as it was.
TEST_F(PropertyTest, SuppressedReportsCallNothingAndReadUndefined) {
  KKObjectBase* target = NewStruct();
  RValue no_getter = ObjectValue(Property_Create(target, nullptr, nullptr));
  RValue unbound = ObjectValue(Property_Create(nullptr, Getter, Setter));
  for (RValue* accessor : {&no_getter, &unbound}) {
    ErrorSuppressScope scope;
    RValue r;
    RValue_InitString(&r, "old");
    Property_Get(&r, accessor, nullptr, 0);
    EXPECT_TRUE(scope.Pending());
    EXPECT_EQ(RValue_Kind(&r), KIND_UNDEFINED);
    RValue x = Real(2);
    Property_Set(accessor, &x, nullptr, 0);
    EXPECT_EQ(accessor->obj->object_kind, OBJECT_KIND_PROPERTY);
  }
  EXPECT_EQ(g_seen.calls, 0);
}

// A value that is not a property is read and written directly. Get shares the string (count 2),
// Set into d adds a third reference, and assigning d to itself changes nothing. Writing a real
// over d releases its reference, bringing the count back to 2.
TEST_F(PropertyTest, OtherValuesAreCopiedAndAssigned) {
  RValue text;
  RValue_InitString(&text, "shared");
  RValue r = Real(1);
  Property_Get(&r, &text, nullptr, 0);
  ASSERT_EQ(RValue_Kind(&r), KIND_STRING);
  EXPECT_EQ(r.str, text.str);
  EXPECT_EQ(text.str->ref_count, 2);

  RValue d = Real(5);
  Property_Set(&d, &text, nullptr, 0);
  EXPECT_EQ(text.str->ref_count, 3);
  Property_Set(&d, &d, nullptr, 0);
  EXPECT_EQ(text.str->ref_count, 3);
  RValue x = Real(9);
  Property_Set(&d, &x, nullptr, 0);
  EXPECT_EQ(d.real, 9);
  EXPECT_EQ(text.str->ref_count, 2);
  RValue_Free(&r);
  RValue_Free(&text);
}

// The owner is made in generation 2 and the returned object in generation 0. With the owner pushed
// as current GC owner, storing the getter's young object must record it in generation 0's
// remembered set.
TEST_F(PropertyTest, AnObjectReadThroughAGetterPassesTheWriteBarrier) {
  GC_SetNewObjectGeneration(2);
  KKObjectBase* owner = NewStruct();
  GC_SetNewObjectGeneration(0);
  KKObjectBase* young = NewStruct();
  g_getter_gives = young;
  RValue accessor = ObjectValue(Property_Create(owner, Getter, nullptr));
  RValue r;
  RValue_SetUndefined(&r);
  GCOwner_Push(owner);
  Property_Get(&r, &accessor, nullptr, WHOLE_VALUE_INDEX);
  GCOwner_PopOne();
  EXPECT_EQ(r.obj, young);
  EXPECT_GE(g_GCGenerations[0].remembered.Find(young), 0);
}

}  // namespace
