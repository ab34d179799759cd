/*
 * Exercises KKObjectBase member storage, prototype lookup and object recycling on a collected test
 * fixture. Reading a missing member creates an own unset slot, and reads look only one prototype
 * level up. Writing an inherited member first copies its value into an own slot. The pool tests
 * recycle an object and then allocate again of the same kind, checking that the same object comes
 * back cleared and listed in g_GCObjectList again. Named members are added with the Add*Member
 * calls and read back with FindMemberByName and HasMember.
 */
#include "runner/core/foundation/kk_object.h"

#include <gtest/gtest.h>

#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/ref_string.h"
#include "tests/support/collected_test.h"

namespace {

// Member ids for the tests. The loops reach further ids as kIdA + i, so kIdB, which equals kIdA +
// 1, is among them.
constexpr int32_t kIdA = 100100;
constexpr int32_t kIdB = 100101;

using namespace test_support;

using KKObjectTest = CollectedTest;

// FindSlot only looks, while GetMemberSlot creates: the first read adds one unset entry to
// member_map, and a second read returns that same slot.
TEST_F(KKObjectTest, ReadingAMissingMemberCreatesAnOwnUnsetMember) {
  KKObjectBase* o = NewStruct();
  EXPECT_EQ(o->FindSlot(kIdA), nullptr);
  RValue* slot = o->GetMemberSlot(kIdA);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(RValue_Kind(slot), KIND_UNSET);
  EXPECT_EQ(o->FindSlot(kIdA), slot);
  EXPECT_EQ(o->member_map->count, 1);
  EXPECT_EQ(o->GetMemberSlot(kIdA), slot);
}

// The child finds kIdA on its parent without copying it. kIdB sits two levels up on grand and is
// not found; the child gets a new unset own slot instead.
TEST_F(KKObjectTest, ReadingLooksOneLevelUpTheProtoypeChainOnly) {
  KKObjectBase* grand = NewStruct();
  KKObjectBase* parent = NewStruct();
  KKObjectBase* child = NewStruct();
  parent->SetPrototype(grand);
  child->SetPrototype(parent);
  RValue_SetReal(parent->GetOrCreateSlot(kIdA), 1.0);
  RValue_SetReal(grand->GetOrCreateSlot(kIdB), 2.0);

  EXPECT_EQ(child->GetMemberSlot(kIdA), parent->FindSlot(kIdA));
  EXPECT_EQ(child->FindSlot(kIdA), nullptr);
  RValue* b = child->GetMemberSlot(kIdB);
  EXPECT_NE(b, grand->FindSlot(kIdB));
  EXPECT_EQ(RValue_Kind(b), KIND_UNSET);
  EXPECT_EQ(child->FindSlot(kIdB), b);
}

TEST_F(KKObjectTest, WritingAPrototypeMemberCopiesItIntoAnOwnSlotFirst) {
  KKObjectBase* proto = NewStruct();
  KKObjectBase* o = NewStruct();
  o->SetPrototype(proto);
  RValue* inherited = proto->GetOrCreateSlot(kIdA);
  RValue_SetString(inherited, "shared");
  RefCountedString* text = inherited->str;

  RValue* own = o->GetMemberSlotForWrite(kIdA);
  ASSERT_NE(own, inherited);
  EXPECT_EQ(o->FindSlot(kIdA), own);
  EXPECT_EQ(own->str, text);
  // The count is 1 for the prototype's slot plus 1 for the copy. Freeing the copy must leave the
  // inherited value intact, and a second write request returns the existing own slot.
  EXPECT_EQ(text->ref_count, 2);
  RValue_Free(own);
  EXPECT_EQ(text->ref_count, 1);
  EXPECT_EQ(RValue_Kind(inherited), KIND_STRING);
  EXPECT_EQ(o->GetMemberSlotForWrite(kIdA), own);
  // A member neither has is simply created.
  EXPECT_EQ(RValue_Kind(o->GetMemberSlotForWrite(kIdB)), KIND_UNSET);
}

// Only the first name sticks: a later call keeps it, and a null object is accepted and changes
// nothing.
TEST_F(KKObjectTest, ClassNameIsSetOnlyOnce) {
  KKObjectBase* o = NewStruct();
  KKObjectBase::SetClassNameOnce(o, "First");
  KKObjectBase::SetClassNameOnce(o, "Second");
  KKObjectBase::SetClassNameOnce(nullptr, "Ignored");
  EXPECT_STREQ(o->class_name, "First");
}

// With three members the map stays at its first size, while six grow it to capacity 16. After
// FreeMembers the small map is kept but emptied, and the grown one is dropped to null.
TEST_F(KKObjectTest, FreeMembersKeepsOnlyASmallMapAndReturnsItsSlots) {
  KKObjectBase* small = NewStruct();
  KKObjectBase* large = NewStruct();
  for (int i = 0; i < 3; ++i) RValue_SetString(small->GetOrCreateSlot(kIdA + i), "x");
  for (int i = 0; i < 6; ++i) RValue_SetReal(large->GetOrCreateSlot(kIdA + i), i);
  // Six inserts pass the growth point of the first map size, so the large map has grown by this
  // point.
  ASSERT_EQ(large->member_map->capacity, 16);
  // Kept to compare with the slot handed out after the free; kIdA + 2 was the last member added to
  // the small map.
  RValue* returned = small->FindSlot(kIdA + 2);

  large->FreeMembers(true, nullptr);
  small->FreeMembers(true, nullptr);
  ASSERT_NE(small->member_map, nullptr);
  EXPECT_EQ(small->member_map->count, 0);
  EXPECT_EQ(small->FindSlot(kIdA), nullptr);
  EXPECT_EQ(large->member_map, nullptr);
  // The last slot returned is the first handed out again.
  EXPECT_EQ(small->GetOrCreateSlot(kIdB), returned);
}

// For each pooled kind, Recycle takes the object off the object list (list_index -1) and keeps it
// in that kind's pool until the next allocation of the same kind. A SCRIPTREF object recycled
// through g_GCFreeContext becomes available again only after GC_FreePending.
TEST_F(KKObjectTest, PooledAllocationReusesRecycledObjectsPerKind) {
  for (int32_t kind : {OBJECT_KIND_STRUCT, OBJECT_KIND_ACCESSOR, OBJECT_KIND_PROPERTY}) {
    KKObjectBase* o = KKObjectBase_AllocPooled(0, KIND_UNSET, kind, false);
    o->class_name = "Old";
    RValue_SetReal(o->GetOrCreateSlot(kIdA), 1.0);
    o->Recycle(true);
    EXPECT_EQ(o->list_index, -1);
    // Another kind's pool does not hand it out.
    KKObjectBase* other = KKObjectBase_AllocPooled(0, KIND_UNSET, OBJECT_KIND_SCRIPTREF, false);
    EXPECT_NE(other, o);
    g_GCObjectList.Remove(other);  // as the sweep does before handing it over
    other->RecycleWithContext(true, &g_GCFreeContext);
    // Reallocating the same kind with three slots gives back the recycled object. Its kind is set,
    // its class name and members are cleared, it has a slot array of three, and it has a place in
    // the object list again.
    KKObjectBase* again = KKObjectBase_AllocPooled(3, KIND_UNDEFINED, kind, true);
    EXPECT_EQ(again, o) << kind;
    EXPECT_EQ(again->object_kind, kind);
    EXPECT_EQ(again->class_name, nullptr);
    EXPECT_EQ(again->FindSlot(kIdA), nullptr);
    EXPECT_GE(again->list_index, 0);
    EXPECT_EQ(again->slot_count, 3);
    ASSERT_NE(again->slots, nullptr);
    GC_FreePending();
    // Kind 3 objects come back through the collector thread's free context.
    EXPECT_EQ(KKObjectBase_AllocPooled(0, KIND_UNSET, OBJECT_KIND_SCRIPTREF, false), other);
  }
}

// A recycled slotted object is kept as a spare. The next AllocSlotted that needs no more slots
// than its capacity reuses it, resets the count, clears class name, scope_link and every slot, and
// lists it again.
TEST_F(KKObjectTest, SlottedObjectsComeBackClearedAndListedAgain) {
  KKObjectBase* o = KKObjectBase_AllocSlotted(3);
  ASSERT_GE(o->slot_capacity, 3);
  EXPECT_EQ(o->slot_count, 3);
  EXPECT_GE(o->list_index, 0);
  RValue_SetString(&o->slots[0], "held by a slot");
  RValue_SetReal(&o->slots[2], 4.0);
  o->class_name = "Locals";
  o->scope_link = NewStruct();
  // Recycling must take the object off g_GCObjectList and reallocating must put it back, so the
  // count is compared after each step.
  const int32_t listed = g_GCObjectList.count;
  KKObjectBase_RecycleSlotted(o, true);
  EXPECT_EQ(o->list_index, -1);
  EXPECT_EQ(g_GCObjectList.count, listed - 1);

  KKObjectBase* again = KKObjectBase_AllocSlotted(2);
  ASSERT_EQ(again, o);
  EXPECT_EQ(again->slot_count, 2);
  EXPECT_GE(again->list_index, 0);
  EXPECT_EQ(g_GCObjectList.count, listed);
  EXPECT_EQ(again->class_name, nullptr);
  EXPECT_EQ(again->scope_link, nullptr);
  EXPECT_EQ(again->object_kind, OBJECT_KIND_STRUCT);
  // Every slot up to slot_capacity is checked, not just the slot_count ones, so the string and the
  // real set in slots 0 and 2 must have been cleared.
  for (int32_t i = 0; i < again->slot_capacity; ++i) {
    EXPECT_EQ(again->slots[i].kind, uint32_t(KIND_UNSET)) << i;
  }

  // More slots than it has: a struct from the pool instead.
  KKObjectBase_RecycleSlotted(again, true);
  // Capacity + 1 slots is more than the spare holds, so a different object comes back, with all
  // its slots unset.
  KKObjectBase* larger = KKObjectBase_AllocSlotted(again->slot_capacity + 1);
  EXPECT_NE(larger, again);
  EXPECT_EQ(larger->slot_count, again->slot_capacity + 1);
  for (int32_t i = 0; i < larger->slot_count; ++i) {
    EXPECT_EQ(larger->slots[i].kind, uint32_t(KIND_UNSET)) << i;
  }
}

// A member in the member map beside the slots sends RecycleSlotted to the general recycle. That
// recycle drops the map and pools the object as a struct.
TEST_F(KKObjectTest, SlottedObjectWithMembersTakesTheGeneralRecycle) {
  KKObjectBase* o = KKObjectBase_AllocSlotted(2);
  RValue_SetString(o->GetOrCreateSlot(kIdA + 1000), "a member beside the slots");
  ASSERT_NE(o->member_map, nullptr);
  KKObjectBase_RecycleSlotted(o, false);
  EXPECT_EQ(o->list_index, -1);
  EXPECT_EQ(o->member_map, nullptr);
  // It went back to the struct pool, not to the slotted spare.
  EXPECT_EQ(KKObjectBase_AllocPooled(0, KIND_UNSET, OBJECT_KIND_STRUCT, false), o);
}

// A new array of four slots starts every slot at the default kind passed, here KIND_UNSET, and its
// capacity equals the count asked for.
TEST_F(KKObjectTest, NewSlotArraysTakeTheDefaultKind) {
  KKObjectBase* o = KKObjectBase_AllocPooled(4, KIND_UNSET, OBJECT_KIND_STRUCT, true);
  ASSERT_NE(o->slots, nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(o->slots[i].kind, uint32_t(KIND_UNSET));
  EXPECT_EQ(o->slot_capacity, 4);
}

// Each Add*Member stores its last argument as the slot's flags. An int member reads back as a
// number holding 7.0 in real, and a value member reads back the passed RValue's 9.0.
TEST_F(KKObjectTest, MembersAddedByNameAndFoundByName) {
  KKObjectBase* o = NewStruct();
  o->AddStringMember("kk_text", "hello", 1);
  o->AddRealMember("kk_real", 2.5, 6);
  o->AddIntMember("kk_int", 7, 0);
  o->AddBoolMember("kk_bool", true, 0);
  o->AddPtrMember("kk_ptr", o, 0);
  KKObjectBase* child = NewStruct();
  o->AddObjectMember("kk_object", child, 0);
  RValue value;
  RValue_SetReal(&value, 9.0);
  o->AddValueMember("kk_value", &value, 4);

  RValue* text = o->FindMemberByName("kk_text");
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text->str->text, "hello");
  EXPECT_EQ(text->flags, 1u);
  EXPECT_EQ(o->FindMemberByName("kk_real")->real, 2.5);
  EXPECT_EQ(o->FindMemberByName("kk_real")->flags, 6u);
  EXPECT_EQ(RValue_Kind(o->FindMemberByName("kk_int")), KIND_NUMBER);
  EXPECT_EQ(o->FindMemberByName("kk_int")->real, 7.0);
  EXPECT_EQ(RValue_Kind(o->FindMemberByName("kk_bool")), KIND_BOOL);
  EXPECT_EQ(o->FindMemberByName("kk_ptr")->ptr, o);
  EXPECT_EQ(o->FindMemberByName("kk_object")->obj, child);
  EXPECT_EQ(o->FindMemberByName("kk_value")->real, 9.0);
  EXPECT_EQ(o->FindMemberByName("kk_never_named"), nullptr);

  // Adding again replaces the old value and releases it.
  RefCountedString* old_text = text->str;
  // An extra reference keeps the old string alive across the replacement. A count of 1 afterwards
  // shows the member let go of its own reference, and the Release drops the extra one.
  RefCountedString_AddRef(old_text);
  o->AddStringMember("kk_text", "again", 1);
  EXPECT_EQ(old_text->ref_count, 1);
  RefCountedString_Release(old_text);
}

// HasMember counts only members that hold a value: a slot created by a read stays unset and is not
// reported, and a fresh struct has no members.
TEST_F(KKObjectTest, HasMemberIgnoresUnsetMembersAndNonExtensibleObjectsTakeNone) {
  KKObjectBase* o = NewStruct();
  o->AddRealMember("kk_present", 1.0, 0);
  EXPECT_TRUE(o->HasMember("kk_present"));
  o->GetMemberSlot(Code_Variable_FindOrAdd("kk_read_only_once"));
  EXPECT_FALSE(o->HasMember("kk_read_only_once"));
  EXPECT_FALSE(o->HasMember("kk_never_named_either"));
  EXPECT_FALSE(NewStruct()->HasMember("kk_present"));

  // With OBJECT_FLAG_EXTENSIBLE cleared, adding a new member is refused and the member stays
  // absent.
  o->flags &= ~OBJECT_FLAG_EXTENSIBLE;
  o->AddRealMember("kk_refused", 1.0, 0);
  EXPECT_FALSE(o->HasMember("kk_refused"));
}

}  // namespace
