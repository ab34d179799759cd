/*
 * Tests the hash tables a sequence instance keeps for created instances and sounds, keyed by
 * evaluation paths (lists of object references), together with the path hash and equality they
 * rest on. FakeObject turns bit patterns into references that are only hashed and compared, never
 * dereferenced. The tests check colliding hashes under plain and exact lookup, that inserted keys
 * are copied, that erasing inside a probe run moves later entries back, that stopping sounds is
 * idempotent, and that removing a sequence instance deletes only the instances it created. The
 * fixture's audio hooks record each stopped voice and freed emitter.
 */
#include "runner/sequences/tracks/sequence_state_tables.h"

#include <algorithm>
#include <vector>

#include "runner/sequences/tracks/sequence_manager.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_table.h"
#include "tests/sequences/tracks/sequence_test_support.h"

namespace {

using sequence_test::g_freed_emitters;
using sequence_test::g_stopped;
using sequence_test::SequenceTest;

KKObjectBase* FakeObject(uintptr_t bits) { return reinterpret_cast<KKObjectBase*>(bits); }

TEST(EvalPathTest, HashOfTheEmptyAndTheOneEntryPath) {
  // The empty path hashes to 0.
  EXPECT_EQ(EvalPath_Hash(EvalPath{}), 0u);
  KKObjectBase* one = FakeObject(1);
  // 16777216 is 1 << 24, so bit 0 of the single reference ends up in bit 24 of the hash.
  EXPECT_EQ(EvalPath_Hash(EvalPath{1, &one}), 16777216u);
  // Only the low 32 bits of a reference count.
  KKObjectBase* high = FakeObject(uintptr_t(1) | (uintptr_t(0x5) << 32));
  // 0x5 << 32 sets only bits 32 and 34, so the low 32 bits equal those of reference 1.
  EXPECT_EQ(EvalPath_Hash(EvalPath{1, &high}), 16777216u);
}

TEST(EvalPathTest, PathsAreEqualOnlyEntryForEntry) {
  KKObjectBase* ab[] = {FakeObject(0x10), FakeObject(0x20)};
  KKObjectBase* ba[] = {FakeObject(0x20), FakeObject(0x10)};
  EXPECT_TRUE(EvalPath_Equals(EvalPath{2, ab}, EvalPath{2, ab}));
  // Equality is position by position, so the same entries in another order are different paths,
  // and so is a shorter prefix.
  EXPECT_FALSE(EvalPath_Equals(EvalPath{2, ab}, EvalPath{2, ba}));
  EXPECT_FALSE(EvalPath_Equals(EvalPath{2, ab}, EvalPath{1, ab}));
}

// References 1 and 0x80000000 hash alike: bit 0 and bit 31 land on the
// same bit.
TEST_F(SequenceTest, TheExactFindTellsPathsOfOneHashApartThePlainOneTakesTheFirst) {
  KKObjectBase* a = FakeObject(1);
  KKObjectBase* b = FakeObject(0x80000000u);
  const EvalPath pa{1, &a};
  const EvalPath pb{1, &b};
  // Without this guard the rest of the test would not be exercising a collision at all.
  ASSERT_EQ(EvalPath_Hash(pa), EvalPath_Hash(pb));
  CSequenceInstance* instance = SequenceManager::CreateInstance();
  SequenceInstanceTable* table = &instance->instanceTable;
  // Both paths hash alike, so pb is placed further along the probe run from pa's bucket.
  InstanceTable_Insert(table, pa, {nullptr, -1, 100001, 1});
  InstanceTable_Insert(table, pb, {nullptr, -1, 100002, 1});
  EXPECT_EQ(table->count, 2);
  // Exact lookup compares whole paths, so each key reaches its own bucket despite the shared hash.
  const int32_t first = InstanceTable_FindIndexExact(table, pa);
  const int32_t second = InstanceTable_FindIndexExact(table, pb);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  EXPECT_EQ(table->buckets[first].value.instanceId, 100001);
  EXPECT_EQ(table->buckets[second].value.instanceId, 100002);
  // Plain lookup gives pb the index of pa's entry, the first one stored under that hash.
  EXPECT_EQ(InstanceTable_FindIndex(table, pb), first);

  SequenceSoundTable* sounds = &instance->soundTable;
  // The first field is the voice and the last the emitter, as the stop test below reads them back.
  SoundTable_Insert(sounds, pa, {400001, 1, 3});
  EXPECT_EQ(SoundTable_FindIndex(sounds, pb), SoundTable_FindIndexExact(sounds, pa));
  // pb shares pa's hash but has no entry of its own, so exact lookup finds nothing.
  EXPECT_EQ(SoundTable_FindIndexExact(sounds, pb), -1);
  // The same path again replaces the entry.
  SoundTable_Insert(sounds, pa, {400002, 1, 3});
  EXPECT_EQ(sounds->count, 1);
  EXPECT_EQ(sounds->buckets[SoundTable_FindIndexExact(sounds, pa)].value.voice, 400002);
}

TEST_F(SequenceTest, TheTableKeepsItsOwnCopyOfThePath) {
  CSequenceInstance* instance = SequenceManager::CreateInstance();
  KKObjectBase* items[] = {FakeObject(0x10), FakeObject(0x20)};
  const EvalPath path{2, items};
  InstanceTable_Insert(&instance->instanceTable, path, {nullptr, 5, -1, 0});
  // Changing the caller's array after the insert must not change the stored key.
  items[1] = FakeObject(0x30);
  KKObjectBase* original[] = {FakeObject(0x10), FakeObject(0x20)};
  EXPECT_GE(InstanceTable_FindIndexExact(&instance->instanceTable, EvalPath{2, original}), 0);
  // The caller's path now reads {0x10, 0x30}, and no stored key equals that.
  EXPECT_EQ(InstanceTable_FindIndexExact(&instance->instanceTable, path), -1);
}

TEST_F(SequenceTest, ErasingInTheMiddleOfARunMovesTheFollowersBack) {
  CSequenceInstance* instance = SequenceManager::CreateInstance();
  SequenceInstanceTable* table = &instance->instanceTable;
  // Three one-entry paths of one home bucket.
  std::vector<KKObjectBase*> run;
  // Tries multiples of 256 until three references have home bucket 2 under the table's mask.
  for (uintptr_t bits = 1; run.size() < 3; ++bits) {
    KKObjectBase* item = FakeObject(bits << 8);
    if ((CHashKey_Hash(EvalPath{1, &item}) & table->mask) == 2) run.push_back(item);
  }
  for (size_t i = 0; i < run.size(); ++i) {
    // The second field records the position in run, so a moved entry can be recognised later.
    InstanceTable_Insert(table, EvalPath{1, &run[i]}, {nullptr, int32_t(i), -1, 0});
  }
  // Linear probing puts the three entries in buckets 2, 3 and 4.
  ASSERT_EQ(InstanceTable_FindIndexExact(table, EvalPath{1, &run[2]}), 4);
  // Removes the middle entry, bucket 3, leaving a hole inside the run.
  InstanceTable_EraseAt(table, InstanceTable_FindIndexExact(table, EvalPath{1, &run[1]}));
  EXPECT_EQ(table->count, 2);
  const int32_t moved = InstanceTable_FindIndexExact(table, EvalPath{1, &run[2]});
  // run[2] is shifted back into bucket 3, so a probe from home bucket 2 reaches it with no gap in
  // between; bucket 4 is left with hash 0.
  EXPECT_EQ(moved, 3);
  EXPECT_EQ(table->buckets[moved].value.overrideObject, 2);
  EXPECT_EQ(table->buckets[4].hash, 0);
}

TEST_F(SequenceTest, StoppingSoundsTwiceStopsEachVoiceOnce) {
  CSequenceInstance* instance = SequenceManager::CreateInstance();
  KKObjectBase* items[] = {FakeObject(0x100), FakeObject(0x200), FakeObject(0x300)};
  SoundTable_Insert(&instance->soundTable, EvalPath{1, &items[0]}, {400001, 1, 3});
  SoundTable_Insert(&instance->soundTable, EvalPath{1, &items[1]}, {400002, 1, -1});
  SoundTable_Insert(&instance->soundTable, EvalPath{1, &items[2]}, {-1, 1, 5});
  SequenceInstance_StopSounds(instance);
  // The second call records nothing new, because the first one set the voice and emitter to -1, as
  // checked below for the first entry.
  SequenceInstance_StopSounds(instance);
  EXPECT_EQ(g_stopped, std::vector<int32_t>{400001});
  // Sorted so that the comparison does not depend on the order in which buckets are walked.
  std::sort(g_freed_emitters.begin(), g_freed_emitters.end());
  EXPECT_EQ(g_freed_emitters, (std::vector<int32_t>{3, 5}));
  const int32_t index = SoundTable_FindIndexExact(&instance->soundTable, EvalPath{1, &items[0]});
  EXPECT_EQ(instance->soundTable.buckets[index].value.voice, -1);
  EXPECT_EQ(instance->soundTable.buckets[index].value.emitter, -1);
}

TEST_F(SequenceTest, OnlyTheInstancesTheSequenceCreatedAreDestroyed) {
  CSequenceInstance* sequence_instance = SequenceManager::CreateInstance();
  CInstance* instances[2] = {};
  for (int32_t i = 0; i < 2; ++i) {
    instances[i] = new CInstance(0, 0, 100001 + i, -1, false);
    InstanceTable_Insert(instances[i]);
    // Marks the instance as held by the sequence, the state that removal must undo.
    instances[i]->instance_flags |= INSTANCE_FLAG_IN_SEQUENCE;
    instances[i]->sequence_instance = sequence_instance;
  }
  KKObjectBase* items[] = {FakeObject(0x100), FakeObject(0x200), FakeObject(0x300)};
  SequenceInstanceTable* table = &sequence_instance->instanceTable;
  // The last field is 1 for 100001 and 0 for 100002, and only 100001 ends up deleted, so that
  // field marks an instance the sequence created.
  InstanceTable_Insert(table, EvalPath{1, &items[0]}, {nullptr, -1, 100001, 1});
  InstanceTable_Insert(table, EvalPath{1, &items[1]}, {nullptr, -1, 100002, 0});
  // No CInstance exists with id 100099, so removal has nothing to delete for that entry.
  InstanceTable_Insert(table, EvalPath{1, &items[2]}, {nullptr, -1, 100099, 1});

  SequenceInstance_Remove(sequence_instance);
  EXPECT_NE(instances[0]->instance_flags & INSTANCE_FLAG_DELETED, 0u);
  EXPECT_EQ(instances[1]->instance_flags & INSTANCE_FLAG_DELETED, 0u);
  for (CInstance* instance : instances) {
    EXPECT_EQ(instance->instance_flags & INSTANCE_FLAG_IN_SEQUENCE, 0u);
    EXPECT_EQ(instance->sequence_instance, nullptr);
  }
  const int32_t ids[] = {-1, -1, 100099};  // an instance that is gone keeps its id
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t index = InstanceTable_FindIndexExact(table, EvalPath{1, &items[i]});
    // The entries of the two live instances drop to -1, while 100099 keeps its id.
    EXPECT_EQ(table->buckets[index].value.instanceId, ids[i]);
  }
  EXPECT_EQ(SequenceInstance_Get(0), nullptr);
  // Removal also unregisters the sequence instance from the manager.
  EXPECT_EQ(g_SequenceManager.instances.count, 0);
}

}  // namespace
