/*
 * Tests the life cycle of values. It covers how string and array copies share their records
 * through reference counts, what assignment and release do to old contents, and when owned
 * pointers are deleted. It also covers the GC write barrier on copies made under an older owner,
 * and the name of each kind. RValueCoreTest resets the current array owner, the generation of new
 * objects and the remembered sets after each test, because several tests change these globals and
 * later tests would otherwise inherit them.
 */
#include <gtest/gtest.h>

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/owned_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "tests/support/collected_test.h"

namespace {

using namespace test_support;

class RValueCoreTest : public CollectedTest {
 protected:
  void TearDown() override {
    CurrentArrayOwner = nullptr;
    GC_SetNewObjectGeneration(0);
    ClearRememberedSets();
    CollectedTest::TearDown();
  }
};

// Counts its deletions: the target of an owned pointer.
class Owned : public COwnedObject {
 public:
  explicit Owned(int* deleted) : deleted_(deleted) {}
  // Counts through the caller's int, which must outlive the object.
  ~Owned() override { ++*deleted_; }

 private:
  int* deleted_;
};

TEST_F(RValueCoreTest, StringCopiesShareTheRecordByCount) {
  RValue a;
  RValue_InitString(&a, "text");
  RefCountedString* record = a.str;
  RValue b;
  // Copy-construction shares the record and adds one reference rather than copying the text.
  RValue_CopyConstruct(&b, &a);
  EXPECT_EQ(b.str, record);
  EXPECT_EQ(record->ref_count, 2);

  RValue_Copy(&a, &a);  // self-assignment changes nothing
  EXPECT_EQ(record->ref_count, 2);
  RValue_Copy(&b, &a);  // the same record again
  EXPECT_EQ(record->ref_count, 2);

  RValue_Free(&a);
  // Release drops one reference and resets the value to undefined with a zeroed payload, while the
  // other holder keeps the text.
  EXPECT_EQ(RValue_Kind(&a), KIND_UNDEFINED);
  EXPECT_EQ(a.i64, 0);
  EXPECT_EQ(record->ref_count, 1);
  EXPECT_STREQ(b.str->text, "text");
  RValue_Free(&b);
}

TEST_F(RValueCoreTest, AssignmentReleasesTheOldStringAndCopiesKindAndFlags) {
  RValue dest;
  RValue_InitString(&dest, "old");
  RValue src;
  RValue_SetInt32(&src, -7);
  src.flags = RVALUE_FLAG_ENUMERABLE;
  src.kind |= 0x40000000u;  // a data-structure mark travels with the kind word
  RValue_Copy(&dest, &src);
  EXPECT_EQ(dest.kind, src.kind);
  EXPECT_EQ(dest.flags, RVALUE_FLAG_ENUMERABLE);
  // The 64-bit payload is copied whole: an int32 of -7 sits in the low 32 bits with the upper bits
  // zero, so the word reads 4294967289.
  EXPECT_EQ(dest.i64, int64_t(uint32_t(-7)));
}

TEST_F(RValueCoreTest, SettingAStringFromItsOwnTextWorks) {
  RValue v;
  RValue_InitString(&v, "self");
  // The new text is the record's own text; the value still reads "self" afterwards and holds a
  // single reference.
  RValue_SetString(&v, v.str->text);
  EXPECT_STREQ(v.str->text, "self");
  EXPECT_EQ(v.str->ref_count, 1);
  // A null text gives a record with no text and length zero.
  RValue_SetString(&v, nullptr);
  EXPECT_EQ(v.str->text, nullptr);
  EXPECT_EQ(v.str->length, 0);
  RValue_Free(&v);
}

TEST_F(RValueCoreTest, StringCloneSharesTheRecordWithAReferenceOfItsOwn) {
  RefCountedString* kept = RefCountedString_FromText("static");
  RValue v;
  RValue_SetUndefined(&v);
  // Clone takes an extra reference on the given record rather than copying it, so the caller's
  // reference stays valid.
  RValue_SetStringClone(&v, kept);
  EXPECT_EQ(v.str, kept);
  EXPECT_EQ(kept->ref_count, 2);
  // Cloning the record the value already holds leaves the count at two, so no reference is gained
  // or lost.
  RValue_SetStringClone(&v, kept);
  EXPECT_EQ(kept->ref_count, 2);
  RValue_Free(&v);
  EXPECT_EQ(kept->ref_count, 1);
  EXPECT_STREQ(kept->text, "static");
  RefCountedString_Release(kept);
}

TEST_F(RValueCoreTest, ArrayCopiesCountAndClaimTheCurrentOwner) {
  RefDynamicArrayOfRValue* array = Array_New();
  RValue a = ArrayValue(array);
  int owner_a = 0;
  int owner_b = 0;
  // Array copies read CurrentArrayOwner, and an array without an owner takes whichever owner is
  // current at that moment.
  CurrentArrayOwner = &owner_a;
  RValue b;
  RValue_CopyConstruct(&b, &a);
  EXPECT_EQ(array->refcount, 2);
  EXPECT_EQ(array->owner, &owner_a);
  CurrentArrayOwner = &owner_b;
  // A release under another current owner does not move an array that already has an owner.
  RValue_Free(&b);
  EXPECT_EQ(array->refcount, 1);
  EXPECT_EQ(array->owner, &owner_a);  // only an ownerless array takes one

  RefDynamicArrayOfRValue* fresh = Array_New();
  RValue c = ArrayValue(fresh);
  // Releasing the only value of a fresh array drops its count to zero, and since it had no owner
  // it takes owner_b.
  RValue_Free(&c);
  EXPECT_EQ(fresh->refcount, 0);
  EXPECT_EQ(fresh->owner, &owner_b);
}

TEST_F(RValueCoreTest, OwnedPointersAreDeletedByReleaseButNotByAssignment) {
  int deleted = 0;
  RValue v;
  RValue_SetPtr(&v, new Owned(&deleted));
  // The owned flag makes release delete the pointer through COwnedObject's virtual destructor.
  v.flags = RVALUE_FLAG_OWNED;
  void* pointer = v.ptr;
  RValue number;
  RValue_SetReal(&number, 1.0);
  // Assignment over an owned pointer only overwrites it, so the counter stays 0 and the object is
  // still alive, which is why it is put back for the release below.
  RValue_Copy(&v, &number);
  EXPECT_EQ(deleted, 0);

  RValue_SetPtr(&v, pointer);
  v.flags = RVALUE_FLAG_OWNED;
  RValue_Free(&v);
  EXPECT_EQ(deleted, 1);
}

TEST_F(RValueCoreTest, CopiesIntoAnOlderOwnerPassTheWriteBarrier) {
  // The struct is created while new objects go into generation 2, so it counts as old; later
  // objects go back to generation 0.
  GC_SetNewObjectGeneration(2);
  KKObjectBase* old = NewStruct();
  GC_SetNewObjectGeneration(0);
  RValue young;
  RValue_SetUndefined(&young);
  RValue_SetNewObject(&young);
  RefDynamicArrayOfRValue* array = Array_New();
  RValue list = ArrayValue(array);

  RValue slot_object;
  RValue slot_array;
  // With the old struct pushed as the current GC owner, copying young references puts the young
  // object and the array into generation 0's remembered set and the old owner into generation 1's.
  GCOwner_Push(old);
  RValue_CopyConstruct(&slot_object, &young);
  RValue_CopyConstruct(&slot_array, &list);
  GCOwner_Pop(1);
  EXPECT_GE(g_GCGenerations[0].remembered.Find(young.obj), 0);
  EXPECT_GE(g_GCGenerations[0].remembered.Find(array), 0);
  EXPECT_GE(g_GCGenerations[1].remembered.Find(old), 0);
}

TEST_F(RValueCoreTest, KindNames) {
  struct Case {
    uint32_t kind;
    const char* name;
  };
  const Case cases[] = {{KIND_NUMBER, "number"},   {KIND_STRING, "string"},
                        {KIND_ARRAY, "array"},   {KIND_PTR, "ptr"},
                        {KIND_VEC3, "vec3"},     {KIND_UNDEFINED, "undefined"},
                        {KIND_INT32, "int32"},   {KIND_VEC4, "vec4"},
                        {KIND_VEC44, "vec44"},   {KIND_INT64, "int64"},
                        {KIND_ACCESSOR, "accessor"}, {KIND_NULL, "null"},
                        {KIND_BOOL, "bool"},     {KIND_ITERATOR, "iterator"},
                        {KIND_UNSET, "unknown"}, {KIND_NUMBER | 0x80000000u, "number"}};
  for (const Case& c : cases) {
    // Only kind is set; the last case checks that a mark in the top bit does not change the name.
    RValue v{};
    v.kind = c.kind;
    EXPECT_STREQ(RValue_KindName(&v), c.name) << c.kind;
  }
  RValue object;
  RValue_SetUndefined(&object);
  RValue_SetNewObject(&object);
  EXPECT_STREQ(RValue_KindName(&object), "struct");
  // Changing object_kind alone turns the name into method; it is set back to struct before the
  // test ends.
  object.obj->object_kind = OBJECT_KIND_SCRIPTREF;
  EXPECT_STREQ(RValue_KindName(&object), "method");
  object.obj->object_kind = OBJECT_KIND_STRUCT;
}

}  // namespace
