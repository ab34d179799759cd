/*
 * Exercises the sequence manager's bookkeeping: a global change counter that each new object takes
 * into its stamps and then moves on, curves whose stamp rises to their newest channel, slot tables
 * that double and reuse freed slots, lookups that give null outside what slots hold, and removals
 * that tolerate repeats and null. Objects are made through SequenceManager::Create* and checked
 * through Sequence_Get and the table fields.
 */
#include "runner/sequences/tracks/sequence_manager.h"

#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/sequences/tracks/anim_curve.h"
#include "runner/sequences/tracks/sequence.h"
#include "tests/sequences/tracks/sequence_test_support.h"

namespace {

using sequence_test::SequenceTest;

// Copies text, with its terminating NUL, into MM_Alloc memory for use as a sequence name.
char* Copy(const char* text) {
  auto* copy = static_cast<char*>(MM_Alloc(std::strlen(text) + 1));
  std::strcpy(copy, text);
  return copy;
}

// The sequence takes the counter value before, its message store takes before + 1, and the counter
// ends at before + 3. HasChangedSince compares strictly, so a stamp equal to the asked value is no
// change. MarkChanged then stamps the current counter.
TEST_F(SequenceTest, ANewObjectTakesTheCounterIntoBothStampsAndMovesItOn) {
  const int32_t before = SequenceChangeCounter;
  CSequence* sequence = SequenceManager::CreateSequence();
  // The sequence's two stores were made after it.
  EXPECT_EQ(sequence->changeStamp, before);
  EXPECT_EQ(sequence->refreshStamp, before);
  EXPECT_EQ(sequence->messageEventKeyframes->changeStamp, before + 1);
  EXPECT_EQ(SequenceChangeCounter, before + 3);
  EXPECT_TRUE(sequence->HasChangedSince(before - 1));
  EXPECT_FALSE(sequence->HasChangedSince(before));
  sequence->MarkChanged();
  EXPECT_EQ(sequence->changeStamp, before + 3);
  EXPECT_TRUE(sequence->HasChangedSince(before));
}

// Channel b was made last, so its stamp is the newest and becomes the curve's.
TEST_F(SequenceTest, ACurveRefreshesToItsNewestChangedChannel) {
  CAnimCurve* curve = SequenceManager::CreateCurve();
  auto* a = new CAnimCurveChannel();
  auto* b = new CAnimCurveChannel();
  curve->channels = static_cast<CAnimCurveChannel**>(MM_Alloc(2 * sizeof(CAnimCurveChannel*)));
  curve->channels[0] = a;
  curve->channels[1] = b;
  curve->channelCount = 2;
  // The channels were made after the curve: its stamp rises to theirs.
  EXPECT_TRUE(curve->HasChangedSince(0));
  const int32_t cached = curve->changeStamp;
  EXPECT_EQ(cached, b->changeStamp);
  EXPECT_FALSE(curve->HasChangedSince(cached));
  // Marking b moves it past the cached value. The next question lifts the curve to b's new stamp.
  b->MarkChanged();
  EXPECT_TRUE(curve->HasChangedSince(cached));
  EXPECT_EQ(curve->changeStamp, b->changeStamp);
  // Asked again at the same counter value, the curve answers from its stamp.
  EXPECT_FALSE(curve->HasChangedSince(b->changeStamp));
}

// Capacities go 1, 2, 4 and stay 4 for the fourth object. Removing slot 1 empties it, and the next
// object takes it again without growing the table.
TEST_F(SequenceTest, SlotsDoubleFromOneAndAFreedSlotIsReusedFirst) {
  const int32_t slots_after[] = {1, 2, 4, 4};
  CSequence* made[4] = {};
  for (int32_t i = 0; i < 4; ++i) {
    made[i] = SequenceManager::CreateSequence();
    EXPECT_EQ(made[i]->index, i);
    EXPECT_EQ(g_SequenceManager.sequences.slotCount, slots_after[i]);
  }
  SequenceManager::RemoveSequence(made[1]);
  EXPECT_EQ(Sequence_Get(1), nullptr);
  EXPECT_EQ(g_SequenceManager.sequences.count, 3);
  CSequence* again = SequenceManager::CreateSequence();
  EXPECT_EQ(again->index, 1);
  EXPECT_EQ(g_SequenceManager.sequences.slotCount, 4);
  EXPECT_EQ(g_SequenceManager.sequences.count, 4);
}

// An index below 0 or at slotCount gives null, and so does an index into the empty instance and
// curve tables.
TEST_F(SequenceTest, GetsOutsideTheSlotsGiveNull) {
  CSequence* sequence = SequenceManager::CreateSequence();
  EXPECT_EQ(Sequence_Get(0), sequence);
  EXPECT_EQ(Sequence_Get(-1), nullptr);
  EXPECT_EQ(Sequence_Get(g_SequenceManager.sequences.slotCount), nullptr);
  EXPECT_EQ(SequenceInstance_Get(0), nullptr);
  EXPECT_EQ(AnimCurve_Get(0), nullptr);
}

// A second removal and a null removal change nothing, so the count stops at 0 instead of going
// below it.
TEST_F(SequenceTest, RemovingWhatNoSlotHoldsLeavesTheCount) {
  CSequence* sequence = SequenceManager::CreateSequence();
  CAnimCurve* curve = SequenceManager::CreateCurve();
  SequenceManager::RemoveSequence(sequence);
  SequenceManager::RemoveSequence(sequence);
  SequenceManager::RemoveSequence(nullptr);
  SequenceManager::RemoveCurve(curve);
  SequenceManager::RemoveCurve(curve);
  EXPECT_EQ(g_SequenceManager.sequences.count, 0);
  EXPECT_EQ(g_CurveTable.count, 0);
  // So the next object still finds a slot.
  EXPECT_NE(SequenceManager::CreateSequence(), nullptr);
}

// Slot 0 has no name and is skipped. Of the two "walk" sequences, the one in slot 1 is returned.
TEST_F(SequenceTest, FindByNameTakesTheLowerSlotAndSkipsNamelessOnes) {
  SequenceManager::CreateSequence();
  CSequence* first = SequenceManager::CreateSequence();
  CSequence* second = SequenceManager::CreateSequence();
  first->name = Copy("walk");
  second->name = Copy("walk");
  EXPECT_EQ(Sequence_FindByName("walk"), first);
  EXPECT_EQ(Sequence_FindByName("run"), nullptr);
  EXPECT_TRUE(SequenceManager::ContainsSequence(second));
  SequenceManager::RemoveSequence(second);
  EXPECT_FALSE(SequenceManager::ContainsSequence(second));
}

}  // namespace
