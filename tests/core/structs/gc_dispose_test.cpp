/*
 * Checks that the collector calls a struct's "dispose" function when it finds the struct
 * unreachable, keeps the struct and everything it reaches through that collection, and frees them
 * at the next collection without a second call. The bool parameter runs each test twice, with
 * threaded freeing off and on. SetUp roots g_root in generation 0, and Keep and Drop hang one
 * struct off it through its "kept" member. RecordDispose logs each call's self and the text Read
 * gets through its members, so a test can see the members were intact when "dispose" ran.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_globals.h"
#include "runner/core/structs/js_object.h"
#include "runner/core/structs/weak_ref.h"
#include "tests/support/collected_test.h"

namespace {

using namespace test_support;

// Every "dispose" call: its self and what it read of the struct.
std::vector<KKObjectBase*> g_selves;
// Runs parallel to g_selves: entry i is what Read returned during call i.
std::vector<std::string> g_seen;
// The live struct that every test roots.
KKObjectBase* g_root = nullptr;

// Raised before each collection, so every GC_CollectCore call gets a new frame number.
int32_t g_frame = 0;

// The members every disposable struct gets: a string, an array holding a
// string, and a child struct holding a string.
void AddMembers(KKObjectBase* s) {
  s->AddStringMember("name", "alpha", JS_PROPERTY_DEFAULT);
  RValue list;
  list.kind = KIND_ARRAY;
  list.flags = 0;
  // The item buffer is allocated and length set to 1 before item 0 is written as a string.
  list.arr = Array_New();
  list.arr->items = static_cast<RValue*>(MM_Alloc(sizeof(RValue)));
  list.arr->length = 1;
  RValue_InitString(list.arr->GetItem(0), "beta");
  s->AddValueMember("list", &list, JS_PROPERTY_DEFAULT);
  // The tests read "beta" through the member after this, so freeing the local leaves the member's
  // array in place.
  RValue_Free(&list);
  // The child is reachable only through the "child" member, so it is kept or freed together with
  // the struct.
  KKObjectBase* child = NewPlain();
  child->AddStringMember("text", "gamma", JS_PROPERTY_DEFAULT);
  s->AddObjectMember("child", child, JS_PROPERTY_DEFAULT);
}

// Gives "alpha/beta/gamma" for a struct filled by AddMembers; every lookup result is dereferenced,
// so all three members must exist.
std::string Read(KKObjectBase* s) {
  RValue* list = s->FindMemberByName("list");
  KKObjectBase* child = s->FindMemberByName("child")->obj;
  return TextOf(*s->FindMemberByName("name")) + "/" + TextOf(*list->arr->GetItem(0)) + "/" +
         TextOf(*child->FindMemberByName("text"));
}

void RecordDispose(RValue& /*result*/, CInstance* self, CInstance* /*other*/, int32_t /*argc*/,
                   RValue* /*args*/) {
  // The self of the call is turned back into the struct being disposed, which for an inherited
  // dispose is that struct and not the prototype.
  KKObjectBase* s = JS_SelfObject(self);
  g_selves.push_back(s);
  g_seen.push_back(Read(s));
}

// Made before the struct it serves: the sweep meets the function first.
CScriptRef* NewRecorder() { return JS_NewNativeFunction(RecordDispose, 0, false); }

KKObjectBase* NewDisposable() {
  CScriptRef* dispose = NewRecorder();
  KKObjectBase* s = NewPlain();
  s->AddObjectMember("dispose", dispose, JS_PROPERTY_DEFAULT);
  AddMembers(s);
  return s;
}

// A full generation-0 collection, the collector thread's share included.
void Collect() {
  GC_CollectCore(0, ++g_frame, true);
  GC_ThreadFreeBatch();
  // Running the batch and the pending frees after each collection lets a test check Listed right
  // after Collect in both modes.
  GC_FreePending();
}

// "kept" is a single member, so Keep replaces whatever it held; Drop overwrites it with a number,
// leaving g_root no reference to the struct.
void Keep(KKObjectBase* object) { g_root->AddObjectMember("kept", object, JS_PROPERTY_DEFAULT); }
void Drop() { g_root->AddRealMember("kept", 0, JS_PROPERTY_DEFAULT); }

class GcDisposeTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    g_selves.clear();
    g_seen.clear();
    GC_SetThreadedFreeing(GetParam());
    // With this flag off no dispose is called, as WithTheOptionOffDisposeIsNeverCalled shows, so
    // every other test needs it on.
    g_GameHeaderFlags.object_runtime = true;
    g_root = NewPlain();
    // Adding g_root to generation 0's set keeps it, and what hangs off it, alive across
    // collections, as the Listed(g_root) checks show.
    g_GCGenerations[0].AddToSet(g_root);
  }
  void TearDown() override {
    // Cleared before the final collection, so that collection frees what the test left without
    // calling any dispose.
    g_GameHeaderFlags.object_runtime = false;
    g_JSPlainStructPrototype = nullptr;
    for (GCGeneration& g : g_GCGenerations) g.remembered.Init(16);
    g_root = nullptr;
    Collect();
    GC_SetThreadedFreeing(false);
    KKObjectBase_FreePools();
  }
};

TEST_P(GcDisposeTest, UnreachableStructIsDisposedOnceKeptWithItsMembersAndFreedNextTime) {
  KKObjectBase* s = NewDisposable();
  KKObjectBase* dispose = s->FindMemberByName("dispose")->obj;
  KKObjectBase* list = s->FindMemberByName("list")->arr;
  KKObjectBase* child = s->FindMemberByName("child")->obj;

  // The first collection finds s unreachable and calls its dispose once, with s as self, while its
  // members still read as set.
  Collect();
  ASSERT_EQ(g_selves, std::vector<KKObjectBase*>{s});
  EXPECT_EQ(g_seen[0], "alpha/beta/gamma");
  // The struct, its function, its array and its child are all still listed after the call.
  for (const void* kept : {s, dispose, list, child}) EXPECT_TRUE(Listed(kept));
  EXPECT_EQ(Read(s), "alpha/beta/gamma");
  EXPECT_TRUE(Listed(g_root));

  // The second collection frees all four without calling dispose again.
  Collect();
  EXPECT_EQ(g_selves.size(), 1u);
  for (const void* gone : {s, dispose, list, child}) EXPECT_FALSE(Listed(gone));
}

TEST_P(GcDisposeTest, StructMarkedAgainIsKeptAndDisposedAgainOnceUnreachable) {
  KKObjectBase* s = NewDisposable();
  Collect();
  ASSERT_EQ(g_selves.size(), 1u);

  // Reaching s from the root again keeps it, and it is disposed anew once dropped.
  Keep(s);
  Collect();
  EXPECT_EQ(g_selves.size(), 1u);
  EXPECT_TRUE(Listed(s));

  Drop();
  Collect();
  ASSERT_EQ(g_selves.size(), 2u);
  EXPECT_EQ(g_selves[1], s);
  EXPECT_EQ(g_seen[1], "alpha/beta/gamma");
  EXPECT_EQ(Read(s), "alpha/beta/gamma");

  Collect();
  EXPECT_EQ(g_selves.size(), 2u);
  EXPECT_FALSE(Listed(s));
}

TEST_P(GcDisposeTest, WithTheOptionOffDisposeIsNeverCalled) {
  // Cleared after SetUp turned it on, so s is freed by its first collection with no call.
  g_GameHeaderFlags.object_runtime = false;
  KKObjectBase* s = NewDisposable();
  Collect();
  EXPECT_TRUE(g_selves.empty());
  EXPECT_FALSE(Listed(s));
}

TEST_P(GcDisposeTest, DisposeHeldByThePrototypeIsCalledWithTheStructAsSelf) {
  KKObjectBase* prototype = NewDisposable();
  // The prototype is held by the root, so its own dispose never runs.
  Keep(prototype);
  KKObjectBase* s = NewPlain();
  s->SetPrototype(prototype);
  AddMembers(s);

  // s has no dispose of its own; the one found through its prototype runs with s as self and reads
  // s's members.
  Collect();
  ASSERT_EQ(g_selves, std::vector<KKObjectBase*>{s});
  EXPECT_EQ(Read(s), "alpha/beta/gamma");
  Collect();
  EXPECT_FALSE(Listed(s));
  EXPECT_TRUE(Listed(prototype));
  EXPECT_EQ(g_selves.size(), 1u);
}

TEST_P(GcDisposeTest, NonCallableDisposeIsIgnored) {
  enum Case { kNumber, kString, kStruct, kArray };
  // Each case gives a fresh struct a "dispose" that is a number, a text, a struct or an empty
  // array; one collection frees it with no call.
  for (Case c : {kNumber, kString, kStruct, kArray}) {
    KKObjectBase* s = NewPlain();
    RValue value;
    switch (c) {
      case kNumber: value = Real(5); break;
      case kString: value = String("dispose"); break;
      case kStruct: value = ObjectValue(NewPlain()); break;
      case kArray:
        value.kind = KIND_ARRAY;
        value.flags = 0;
        value.arr = Array_New();
        break;
    }
    s->AddValueMember("dispose", &value, JS_PROPERTY_DEFAULT);
    RValue_Free(&value);
    Collect();
    EXPECT_FALSE(Listed(s)) << c;
  }
  EXPECT_TRUE(g_selves.empty());
}

// A struct kept only because another struct's "dispose" needs it has not
// been reached again: its own "dispose" is not called a second time.
TEST_P(GcDisposeTest, StructKeptForAnothersDisposeIsNotDisposedTwice) {
  KKObjectBase* a = NewDisposable();
  KKObjectBase* b = NewPlain();
  a->AddObjectMember("peer", b, JS_PROPERTY_DEFAULT);
  b->AddObjectMember("peer", a, JS_PROPERTY_DEFAULT);
  Collect();
  ASSERT_EQ(g_selves, std::vector<KKObjectBase*>{a});

  // b gets its members and a dispose only after the first collection, while a and b are both still
  // kept.
  AddMembers(b);
  b->AddObjectMember("dispose", NewRecorder(), JS_PROPERTY_DEFAULT);
  // Now b is disposed; a, reachable from b, is kept for that call but not disposed a second time.
  Collect();
  ASSERT_EQ(g_selves, (std::vector<KKObjectBase*>{a, b}));
  EXPECT_TRUE(Listed(a));
  EXPECT_EQ(Read(a), "alpha/beta/gamma");

  // The third collection frees both with no further call.
  Collect();
  EXPECT_EQ(g_selves.size(), 2u);
  EXPECT_FALSE(Listed(a));
  EXPECT_FALSE(Listed(b));
}

// The target is only weakly referred to: nothing keeps it but the store the
// "dispose" makes.
void StoreWeakTarget(RValue& /*result*/, CInstance* self, CInstance* /*other*/, int32_t /*argc*/,
                     RValue* /*args*/) {
  KKObjectBase* s = JS_SelfObject(self);
  g_selves.push_back(s);
  auto* weak = static_cast<CWeakRef*>(s->FindMemberByName("weak")->obj);
  // Storing the weak target into g_root's "found" makes it strongly reachable from the root.
  g_root->AddObjectMember("found", weak->target, JS_PROPERTY_DEFAULT);
}

TEST_P(GcDisposeTest, ObjectThatDisposeStoresIntoALiveStructIsKept) {
  KKObjectBase* target = NewPlain();
  AddMembers(target);
  CWeakRef* weak = WeakRef_Create(target);
  g_GCGenerations[0].AddToSet(g_JSPlainStructPrototype);
  KKObjectBase* s = NewPlain();
  s->AddObjectMember("dispose", JS_NewNativeFunction(StoreWeakTarget, 0, false),
                     JS_PROPERTY_DEFAULT);
  s->AddObjectMember("weak", weak, JS_PROPERTY_DEFAULT);

  Collect();
  ASSERT_EQ(g_selves, std::vector<KKObjectBase*>{s});
  // The dispose ran during the collection, and the target it stored survives with its members
  // intact.
  EXPECT_EQ(g_root->FindMemberByName("found")->obj, target);
  EXPECT_TRUE(Listed(target));
  EXPECT_EQ(Read(target), "alpha/beta/gamma");

  // The second collection frees s but not the target, which the root now holds through "found".
  Collect();
  EXPECT_FALSE(Listed(s));
  EXPECT_TRUE(Listed(target));
  EXPECT_EQ(Read(target), "alpha/beta/gamma");
}

INSTANTIATE_TEST_SUITE_P(DirectAndThreaded, GcDisposeTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // Names each instantiation by its parameter: Threaded with threaded
                           // freeing on, Direct with it off.
                           return info.param ? "Threaded" : "Direct";
                         });

}  // namespace
