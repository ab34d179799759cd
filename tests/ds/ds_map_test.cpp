/*
 * Tests CDS_Map, the hash map from script values to script values. It covers which keys count as
 * one, what each edit returns, which key kinds Set refuses, the order of FindFirst/FindNext walks,
 * rehashing under Assign, and which nested structures Clear and Destroy take with them. A walk
 * goes bucket by bucket and, within a bucket, in insertion order, so a one-bucket map walks in
 * insertion order. Nested lists and maps are stored as handle numbers, and only values carrying a
 * DS_MARK flag are destroyed with their container.
 */
#include "runner/ds/ds_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_list.h"
#include "runner/ds/ds_nested.h"
#include "tests/ds/ds_test_support.h"

namespace {

using namespace test_support;

class DsMapTest : public DsTest {
 protected:
  // The number keys of the map in iteration order.
  static std::vector<double> Order(const CDS_Map& map) {
    std::vector<double> keys;
    // FindNext takes the previous key rather than a cursor. A key that is not in the map ends the
    // walk with null.
    for (const RValue* k = map.FindFirst(); k != nullptr; k = map.FindNext(k)) {
      keys.push_back(k->real);
    }
    return keys;
  }
};

// Real 1, Int32 1, Int64 1 and true hash alike and are one key, so each repeat fails to Add. The
// string "1" is a separate key, and so are 0 and -0, which makes four keys in all.
TEST_F(DsMapTest, NumberLikeKeysAreOneKeyAndTextsAnother) {
  CDS_Map map;
  RValue one = Real(1.0);
  RValue v = Real(7.0);
  ASSERT_TRUE(map.Add(&one, &v));
  for (RValue same : {Int32(1), Int64(1), Bool(true)}) {
    EXPECT_FALSE(map.Add(&same, &v));
    EXPECT_EQ(RValue_HashKey(&same), RValue_HashKey(&one));
  }
  RValue text = String("1");
  EXPECT_TRUE(map.Add(&text, &v));
  RValue zero = Real(0.0);
  RValue negative_zero = Real(-0.0);
  EXPECT_TRUE(map.Add(&zero, &v));
  EXPECT_TRUE(map.Add(&negative_zero, &v));
  EXPECT_EQ(map.Size(), 4);
  RValue_Free(&text);
}

// Add never overwrites. Replace returns false when it had to add and true when it overwrote. Set
// overwrites, writes the previous value into old and stores the key it was given. Delete returns
// whether it removed anything.
TEST_F(DsMapTest, EditsReportWhatTheyDid) {
  CDS_Map map;
  RValue key = Int32(1);
  RValue a = Real(1.0);
  RValue b = Real(2.0);
  EXPECT_FALSE(map.Replace(&key, &a));  // added
  EXPECT_FALSE(map.Add(&key, &b));
  EXPECT_EQ(map.Find(&key)->value.real, 1.0);
  EXPECT_TRUE(map.Replace(&key, &b));
  EXPECT_EQ(RValue_Kind(&map.Find(&key)->key), KIND_INT32);  // Replace keeps the key

  RValue number_key = Real(1.0);
  RValue old = Undefined();
  map.Set(&number_key, &a, &old);
  EXPECT_EQ(old.real, 2.0);
  EXPECT_EQ(RValue_Kind(&map.Find(&key)->key), KIND_NUMBER);  // Set takes the new key

  RValue missing = Real(5.0);
  EXPECT_FALSE(map.Delete(&missing));
  EXPECT_TRUE(map.Delete(&key));
  EXPECT_TRUE(map.Empty());
}

TEST_F(DsMapTest, SetRefusesMethodKeysThatAddStores) {
  // An object of kind OBJECT_KIND_SCRIPTREF serves as the method key: Add stores it, while Set
  // raises the illegal-key error. Vec3, null, iterator and unset keys also make Set report an
  // error.
  KKObjectBase* method = KKObjectBase_AllocPooled(0, KIND_UNSET, OBJECT_KIND_SCRIPTREF, false);
  RValue key = ObjectValue(method);
  RValue v = Real(1.0);
  CDS_Map map;
  EXPECT_EQ(RaisedMessage([&] { map.Set(&key, &v); }), "Illegal key type for ds_map");
  EXPECT_TRUE(map.Add(&key, &v));
  for (uint32_t kind : {KIND_VEC3, KIND_NULL, KIND_ITERATOR, KIND_UNSET}) {
    RValue odd = OfKind(kind);
    EXPECT_TRUE(ReportsError([&] { map.Set(&odd, &v); })) << kind;
  }
}

// With one bucket the walk follows insertion order 5, 3, 9, 1, and a map asked for 0 buckets walks
// the same way. FindPrevious from the first key gives null, as do FindNext from the last, any step
// from an absent key, and every call on an empty map.
TEST_F(DsMapTest, WalksFollowBucketsThenInsertion) {
  CDS_Map one(1);
  CDS_Map none(0);  // raised to one bucket
  for (double k : {5.0, 3.0, 9.0, 1.0}) {
    RValue key = Real(k);
    one.Add(&key, &key);
    none.Add(&key, &key);
  }
  EXPECT_EQ(Order(one), (std::vector<double>{5, 3, 9, 1}));
  EXPECT_EQ(Order(none), Order(one));
  EXPECT_EQ(one.FindLast()->real, 1.0);
  RValue first = Real(5.0);
  RValue last = Real(1.0);
  RValue absent = Real(4.0);
  EXPECT_EQ(one.FindPrevious(&first), nullptr);
  EXPECT_EQ(one.FindNext(&last), nullptr);
  EXPECT_EQ(one.FindNext(&absent), nullptr);
  EXPECT_EQ(one.FindPrevious(&last)->real, 9.0);

  CDS_Map empty;
  EXPECT_EQ(empty.FindFirst(), nullptr);
  EXPECT_EQ(empty.FindLast(), nullptr);
  EXPECT_EQ(empty.FindNext(&first), nullptr);
  EXPECT_EQ(empty.FindPrevious(&first), nullptr);
}

// Assign rehashes each entry into the destination's own 16 buckets rather than copying the
// source's layout. Every key is still found, but the walk order changes.
TEST_F(DsMapTest, AssignRehashesIntoTheDestinationsBuckets) {
  CDS_Map source;
  for (int32_t i = 0; i < 40; ++i) {
    RValue key = Real(i);
    source.Add(&key, &key);
  }
  CDS_Map small(16);
  small.Assign(&source);
  EXPECT_EQ(small.Size(), 40);
  for (int32_t i = 0; i < 40; ++i) {
    RValue key = Real(i);
    ASSERT_NE(small.Find(&key), nullptr) << i;
  }
  EXPECT_NE(Order(small), Order(source));
}

// owned is stored with DS_MARK_LIST and named as a plain number. Delete leaves even the marked
// list alive. Clear destroys the marked one and leaves the plain one.
TEST_F(DsMapTest, ClearDestroysOnlyMarkedStructures) {
  int32_t owned = DsList_Create();
  int32_t named = DsList_Create();
  CDS_Map map;
  RValue a = String("a");
  RValue b = String("b");
  RValue mark = Real(owned);
  mark.kind |= DS_MARK_LIST;
  RValue plain = Real(named);
  map.Add(&a, &mark);
  map.Add(&b, &plain);
  map.Delete(&a);  // deleting leaves the nested list alone
  EXPECT_NE(Lists()->slots[owned], nullptr);
  map.Add(&a, &mark);
  map.Clear();
  EXPECT_EQ(Lists()->slots[owned], nullptr);
  EXPECT_NE(Lists()->slots[named], nullptr);
  RValue_Free(&a);
  RValue_Free(&b);
}

// Marked nesting that is no tree: maps that own each other, a map that
// owns itself, a list and a map that own each other. Each structure goes
// once, whichever is destroyed first.
TEST_F(DsMapTest, NestingThatIsNoTreeDestroysEachStructureOnce) {
  int32_t first = DsMap_Create();
  int32_t second = DsMap_Create();
  int32_t self = DsMap_Create();
  int32_t list = DsList_Create();
  // Stores handle under key in container, with the given mark so the container owns it.
  auto own = [](int32_t container, const char* key, int32_t handle, uint32_t mark) {
    RValue k = String(key);
    RValue v = Real(handle);
    v.kind |= mark;
    DsMap_Get(container)->Add(&k, &v);
    RValue_Free(&k);
  };
  own(first, "second", second, DS_MARK_MAP);
  own(second, "first", first, DS_MARK_MAP);
  own(second, "list", list, DS_MARK_LIST);
  own(self, "self", self, DS_MARK_MAP);
  // Closes the cycle first → second → list → first.
  DsList_AddMap(list, first);

  // Destroying first follows the marks through second and list and back to first, freeing each of
  // them once. Clearing self removes its self-reference without destroying self.
  DsMap_Destroy(first);
  DsMap_Get(self)->Clear();
  EXPECT_EQ(DsTable_LiveCount(Maps()), 1);  // a cleared map stays
  EXPECT_TRUE(DsMap_Get(self)->Empty());
  EXPECT_EQ(DsTable_LiveCount(Lists()), 0);
}

}  // namespace
