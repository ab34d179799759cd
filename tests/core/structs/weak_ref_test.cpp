/*
 * Tests CWeakRef, a struct of class WeakRef whose "ref" member is a read-only accessor giving the
 * target, and the reference's place on the target's weak_refs list. ReadRef reads "ref" through
 * Property_Get as variable access does. The tests cover the object's shape and the switch to a
 * null pointer once the target is collected. They also cover the errors on writing or indexing
 * ref, moving a reference between targets with Rebind, and a young reference to an older target
 * surviving collections.
 */
#include "runner/core/structs/weak_ref.h"

#include <gtest/gtest.h>

#include <string>

#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/property.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/structs/js_globals.h"
#include "tests/support/collected_test.h"

namespace {

using namespace test_support;

// Reads member "ref" the way variable access does.
RValue ReadRef(CWeakRef* ref, int32_t index = WHOLE_VALUE_INDEX) {
  // out starts undefined, so a read whose error is suppressed inside Property_Get leaves it
  // undefined.
  RValue out;
  RValue_SetUndefined(&out);
  Property_Get(&out, ref->FindMemberByName("ref"), nullptr, index);
  return out;
}

class WeakRefTest : public CollectedTest {
 protected:
  // The collector is shut down and the new-object generation put back to 0, so a test that changed
  // it leaves nothing behind.
  void TearDown() override {
    GC_Shutdown();
    GC_SetNewObjectGeneration(0);
    ClearRememberedSets();
    CollectedTest::TearDown();
  }
};

TEST_F(WeakRefTest, IsAPlainStructOfClassWeakRefWithARefAccessor) {
  CWeakRef* ref = WeakRef_Create(NewStruct());
  EXPECT_EQ(ref->object_kind, OBJECT_KIND_WEAKREF);
  EXPECT_STREQ(ref->class_name, "WeakRef");
  EXPECT_EQ(ref->prototype, g_JSPlainStructPrototype);
  EXPECT_TRUE(Listed(ref));
  RValue* member = ref->FindMemberByName("ref");
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(member->kind, uint32_t(KIND_OBJECT));
  EXPECT_EQ(member->flags, 0u);
  EXPECT_EQ(member->obj->object_kind, OBJECT_KIND_PROPERTY);
}

TEST_F(WeakRefTest, RefGivesTheTargetUntilItIsCollectedThenANullPointer) {
  KKObjectBase* target = NewStruct();
  CWeakRef* ref = WeakRef_Create(target);
  // Creating the reference adds it to the target's weak_refs list.
  ASSERT_EQ(target->weak_ref_count, 1);
  EXPECT_EQ(target->weak_refs[0], ref);
  g_GCGenerations[0].AddToSet(ref);

  RValue live = ReadRef(ref);
  EXPECT_EQ(live.kind, uint32_t(KIND_OBJECT));
  EXPECT_EQ(live.obj, target);

  // Only the weak reference is a root: the target goes.
  GC_CollectGenerations(0);
  EXPECT_FALSE(Listed(target));
  EXPECT_TRUE(Listed(ref));
  // Collecting the target clears the reference's target. A read then gives a null pointer, not
  // undefined.
  EXPECT_EQ(ref->target, nullptr);

  RValue gone = ReadRef(ref);
  EXPECT_EQ(gone.kind, uint32_t(KIND_PTR));
  EXPECT_EQ(gone.ptr, nullptr);
}

TEST_F(WeakRefTest, RefCannotBeWrittenOrIndexed) {
  CWeakRef* ref = WeakRef_Create(NewStruct());
  RValue x;
  RValue_SetReal(&x, 1);
  EXPECT_EQ(RaisedMessage([&] {
              Property_Set(ref->FindMemberByName("ref"), &x, nullptr, WHOLE_VALUE_INDEX);
            }),
            "Unable to set property");
  // Any element index on ref raises, since its value is not an array.
  EXPECT_EQ(RaisedMessage([&] { ReadRef(ref, 0); }),
            "trying to index a property which is not an array");
  {
    // Under ErrorSuppressScope both errors are kept pending instead of raised, the read gives
    // undefined, and the member stays an accessor afterwards.
    ErrorSuppressScope scope;
    Property_Set(ref->FindMemberByName("ref"), &x, nullptr, WHOLE_VALUE_INDEX);
    RValue r = ReadRef(ref, 0);
    EXPECT_TRUE(scope.Pending());
    EXPECT_EQ(RValue_Kind(&r), KIND_UNDEFINED);
  }
  EXPECT_EQ(ref->FindMemberByName("ref")->obj->object_kind, OBJECT_KIND_PROPERTY);
}

TEST_F(WeakRefTest, RebindLeavesThePreviousTargetsList) {
  KKObjectBase* a = NewStruct();
  KKObjectBase* b = NewStruct();
  CWeakRef* r1 = WeakRef_Create(a);
  CWeakRef* r2 = WeakRef_Create(a);
  CWeakRef* r3 = WeakRef_Create(a);
  // a's list was r1, r2, r3. Removing r1 moves the last entry into its place, leaving r3, r2.
  r1->Rebind(b);
  EXPECT_EQ(r1->target, b);
  ASSERT_EQ(a->weak_ref_count, 2);
  EXPECT_EQ(a->weak_refs[0], r3);
  EXPECT_EQ(a->weak_refs[1], r2);
  // Rebinding to the current target leaves the list at two entries, with no duplicate.
  r2->Rebind(a);
  EXPECT_EQ(a->weak_ref_count, 2);
}

// The target's list names the reference: a young reference to an older
// target that nothing else holds must outlive a young collection, or the
// list would name freed memory.
TEST_F(WeakRefTest, AYoungReferenceToAnOlderTargetSurvivesAYoungCollection) {
  // The target is made in generation 2 and the reference in 0, then both young generations are
  // collected.
  GC_SetNewObjectGeneration(2);
  KKObjectBase* target = NewStruct();
  GC_SetNewObjectGeneration(0);
  CWeakRef* ref = WeakRef_Create(target);
  GC_CollectGenerations(0);
  GC_CollectGenerations(1);
  ASSERT_TRUE(Listed(ref));
  EXPECT_EQ(target->weak_refs[0], ref);
  RValue live = ReadRef(ref);
  EXPECT_EQ(live.obj, target);
}

}  // namespace
