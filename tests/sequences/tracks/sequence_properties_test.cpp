// Sequences, tracks and keyframe stores as scripts see them: one shared
// prototype per class, each property's read and write with its range rules
// and console lines, the list writes and their refusals, snapshots.
#include <string>
#include <vector>

#include "runner/core/foundation/gc_container.h"
#include "runner/sequences/tracks/keyframe_store.h"
#include "runner/sequences/tracks/sequence.h"
#include "runner/sequences/tracks/sequence_manager.h"
#include "runner/sequences/tracks/sequence_script.h"
#include "runner/sequences/tracks/sequence_tracks.h"
#include "tests/sequences/tracks/sequence_script_test_support.h"

namespace {

using sequence_test::ScriptViewTest;
using test_support::RecordingConsole;

// Raised whenever an index is given for a property that is not an array.
constexpr const char* kNotArray = "trying to index a property which is not an array";

// Adds the object to the collector's global roots, so tracks that no sequence holds survive
// Collect. Returns the object so it can be used in one expression.
template <typename T>
T* Rooted(T* object) {
  GC_AddGlobalRoot(object);
  return object;
}

TEST_F(ScriptViewTest, ObjectsOfAClassShareOneRootedPrototype) {
  CSequence* a = SequenceManager::CreateSequence();
  CSequence* b = SequenceManager::CreateSequence();
  KKObjectBase* prototype = SequenceScript_Prototype(SEQUENCE_SCRIPT_SEQUENCE);
  ASSERT_NE(prototype, nullptr);
  EXPECT_EQ(a->prototype, prototype);
  EXPECT_EQ(b->prototype, prototype);
  EXPECT_STREQ(a->class_name, "Sequence");
  EXPECT_STREQ(prototype->class_name, "SequencePrototype");
  // The object container holds the prototype, which keeps it through the collection below.
  EXPECT_GE(g_pObjectContainer->objects.Find(prototype), 0);
  // A collection keeps the prototype: the root container holds it.
  Collect(false);
  EXPECT_EQ(SequenceScript_Prototype(SEQUENCE_SCRIPT_SEQUENCE), prototype);
  EXPECT_EQ(b->prototype, prototype);
  // A read after the collection still finds the default 1 through the prototype.
  EXPECT_EQ(Real(b, "volume"), 1.0);
  // The properties live on the prototype only.
  EXPECT_EQ(a->FindSlot(VariableStruct_ReadId("loopmode")), nullptr);
  EXPECT_NE(prototype->FindSlot(VariableStruct_ReadId("loopmode")), nullptr);
  // The event members are the sequence's own, at -1.
  for (const char* member : {"event_create", "event_destroy", "event_clean_up", "event_step",
                             "event_step_begin", "event_step_end", "event_async_system",
                             "event_broadcast_message"}) {
    RValue* value = a->FindMemberByName(member);
    ASSERT_NE(value, nullptr) << member;
    EXPECT_EQ(value->real, -1.0) << member;
  }
  // Real and colour tracks are bound twice; the second binding counts.
  auto* real = Rooted(new CSequenceRealTrack());
  EXPECT_STREQ(real->class_name, "SequenceRealTrack");
  EXPECT_EQ(real->prototype, SequenceScript_Prototype(SEQUENCE_SCRIPT_REAL_TRACK));
  auto* colour = Rooted(new CSequenceColorTrack());
  EXPECT_STREQ(colour->prototype->class_name, "SequenceColourPrototype");
  // A store is a plain struct with its own accessor.
  IKeyframeStore* store = real->GetKeyframeStore();
  EXPECT_STREQ(store->class_name, "SequenceKeyframeStore");
  EXPECT_NE(store->FindMemberByName("keyframes"), nullptr);
}

// One property write, what a read gives afterwards, and the debug line expected, or null for none.
struct SequenceRow {
  const char* property;
  double written;
  double read;        // what a read gives afterwards
  const char* line;   // the console line, or null
};

// Writes to loopmode truncate toward zero: 2.9 reads 2 and -0.5 reads 0. A write of 3 is refused
// and the earlier 1 stays. playbackSpeedType refuses 2 and takes 1. length and volume clamp below
// at 0, while playbackSpeed and the origins take negative values as written.
TEST_F(ScriptViewTest, SequenceNumbersFollowTheirRangeRules) {
  const SequenceRow rows[] = {
      {"loopmode", 2.9, 2, nullptr},
      {"loopmode", -0.5, 0, nullptr},
      {"loopmode", 3, 1, "Trying to set loopmode property of sequence to out-of-bounds value 3.000000\n"},
      {"playbackSpeedType", 2, 0,
       "Trying to set playbackSpeedType property of sequence to out-of-bounds value 2.000000\n"},
      {"playbackSpeedType", 1, 1, nullptr},
      {"length", -5, 0, nullptr},
      {"length", 12.5, 12.5, nullptr},
      {"volume", -1, 0, nullptr},
      {"volume", 0, 0, nullptr},
      {"volume", 0.5, 0.5, nullptr},
      {"playbackSpeed", -30, -30, nullptr},
      {"xorigin", -4, -4, nullptr},
      {"yorigin", 7, 7, nullptr},
  };
  for (const SequenceRow& row : rows) {
    // A fresh sequence per row, so no row sees another row's writes.
    CSequence* s = SequenceManager::CreateSequence();
    // Preset so that a refused loopmode write shows by reading back 1.
    s->loopMode = 1;
    RecordingConsole debug(DebugOutputConsole);
    Set(s, row.property, row.written);
    EXPECT_EQ(Real(s, row.property), row.read) << row.property << " " << row.written;
    EXPECT_EQ(debug.text, row.line != nullptr ? row.line : "") << row.property;
  }
  CSequence* s = SequenceManager::CreateSequence();
  EXPECT_EQ(Real(s, "playbackSpeed"), 30);
  EXPECT_EQ(Real(s, "volume"), 1);
  SetText(s, "name", "Intro");
  EXPECT_EQ(Text(s, "name"), "Intro");
  // Indexed access to a scalar raises and writes nothing, so length stays 0.
  EXPECT_EQ(Raised([&] { Get(s, "name", 0); }), kNotArray);
  EXPECT_EQ(Raised([&] { Set(s, "length", 3, 0); }), kNotArray);
  EXPECT_EQ(s->length, 0.0f);
  EXPECT_EQ(Raised([&] { SetText(s, "loopmode", "x"); }),
            "unable to convert string \"x\" to integer");
}

// AddTrack puts each new track at the head, so adding c, b, a gives a list read as a, b, c.
// Writing a sequence's list takes the array's items in reverse, while writing a track's list keeps
// their order.
TEST_F(ScriptViewTest, TrackListsAreWrittenReversedForSequencesAndInOrderForTracks) {
  CSequence* s = SequenceManager::CreateSequence();
  auto* a = new CSequenceGraphicTrack();
  auto* b = new CSequenceGroupTrack();
  auto* c = new CSequenceAudioTrack();
  s->AddTrack(c);
  s->AddTrack(b);
  s->AddTrack(a);
  RValue tracks = Get(s, "tracks");
  EXPECT_EQ(ObjectsOf(tracks), (std::vector<KKObjectBase*>{a, b, c}));
  EXPECT_EQ(Object(s, "tracks", 1), b);
  // A list of three has indices 0 to 2 only.
  EXPECT_EQ(Raised([&] { Get(s, "tracks", 3); }),
            "trying to access index 3 from an array with 3 elements");
  // The array is a snapshot.
  tracks.arr->items[0].obj = c;
  // Changing the returned array leaves the list alone.
  EXPECT_EQ(s->firstTrack, a);
  tracks.arr->items[0].obj = a;
  // Written as a, b, c, the list becomes c, b, a with a last. Writing that back restores a at the
  // head.
  Set(s, "tracks", tracks);
  RValue_Free(&tracks);
  RValue reversed = Get(s, "tracks");
  EXPECT_EQ(ObjectsOf(reversed), (std::vector<KKObjectBase*>{c, b, a}));
  EXPECT_EQ(s->lastTrack, a);
  Set(s, "tracks", reversed);
  RValue_Free(&reversed);
  EXPECT_EQ(s->firstTrack, a);

  // A track's own list keeps the array's order and becomes their parent.
  auto* x = new CSequenceGraphicTrack();
  auto* y = new CSequenceGraphicTrack();
  RValue sub = Objects({x, y});
  // x and y are placed under b in order and take b as their parent.
  Set(b, "tracks", sub);
  RValue_Free(&sub);
  RValue back = Get(b, "tracks");
  EXPECT_EQ(ObjectsOf(back), (std::vector<KKObjectBase*>{x, y}));
  Set(b, "tracks", back);
  RValue_Free(&back);
  EXPECT_EQ(b->firstSubTrack, x);
  EXPECT_EQ(b->lastSubTrack, y);
  EXPECT_EQ(y->parent, b);
}

struct ListRefusal {
  const char* name;
  int32_t index;
  const char* message;
};

// Each refused write raises and leaves the sequence's list as it was, holding only group.
TEST_F(ScriptViewTest, TrackListWritesThatWouldBreakAListAreRefusedWhole) {
  CSequence* s = SequenceManager::CreateSequence();
  auto* group = new CSequenceGroupTrack();
  auto* child = new CSequenceGraphicTrack();
  auto* free_track = new CSequenceGraphicTrack();
  s->AddTrack(group);
  group->AddSubTrack(child);
  child->parent = group;
  // Entry 0 is accepted, and entry 1 repeats it.
  RValue twice = Objects({free_track, free_track});
  // child already has group as its parent, so entry 1 is refused.
  RValue other_parent = Objects({free_track, child});
  RValue not_track = Array({test_support::Real(1)});
  RValue empty_items = Array({});
  // The array claims two items with none behind them. Its length is put back to 0 before it is
  // freed at the end.
  empty_items.arr->length = 2;
  const std::pair<RValue*, const char*> rows[] = {
      {&twice, "Entry 1 in array passed to tracks property is already in a track list"},
      {&other_parent, "Entry 1 in array passed to tracks property is already in a track list"},
      {&not_track, "Entry 0 in array passed to tracks property is not a track"},
      {&empty_items, "Invalid array passed to tracks property"},
  };
  for (const auto& [value, message] : rows) {
    RValue* const written = value;
    EXPECT_EQ(Raised([&] { Set(s, "tracks", *written); }), message);
    EXPECT_EQ(s->firstTrack, group);
    EXPECT_EQ(s->lastTrack, group);
  }
  // A track may not hold itself or an ancestor.
  RValue up = Objects({group});
  // group is already in the sequence's list and is child's parent, so the write is refused and
  // child's list stays empty.
  EXPECT_EQ(Raised([&] { Set(child, "tracks", up); }),
            "Entry 0 in array passed to tracks property is already in a track list");
  EXPECT_EQ(child->firstSubTrack, nullptr);
  EXPECT_EQ(Raised([&] { Set(s, "tracks", 1, 0); }),
            "Can't currently set an individual element of the tracks property");
  // A number is ignored.
  EXPECT_EQ(Raised([&] { Set(s, "tracks", 5); }), "");
  EXPECT_EQ(s->firstTrack, group);
  empty_items.arr->length = 0;
  for (RValue* v : {&twice, &other_parent, &not_track, &empty_items, &up}) RValue_Free(v);
}

// type, subType and linked are read-only. A name sets the sub-type: "Position" gives 14 and
// "positions" gives 0, so the whole name must match.
TEST_F(ScriptViewTest, TrackRowsReadAndWriteTheirFields) {
  auto* track = Rooted(new CSequenceGraphicTrack());
  EXPECT_EQ(Real(track, "type"), TRACK_TYPE_GRAPHIC);
  EXPECT_EQ(Raised([&] { Set(track, "type", 3); }), "Unable to set property");
  EXPECT_EQ(Raised([&] { Set(track, "subType", 3); }), "Unable to set property");
  EXPECT_EQ(Raised([&] { Set(track, "linked", 1); }), "Unable to set property");
  SetText(track, "name", "Position");
  EXPECT_EQ(Text(track, "name"), "Position");
  EXPECT_EQ(Real(track, "subType"), 14);
  SetText(track, "name", "positions");
  EXPECT_EQ(Real(track, "subType"), 0);
  // 6.7 is stored as the int32 6.
  Set(track, "traits", 6.7);
  RValue traits = Get(track, "traits");
  EXPECT_EQ(RValue_Kind(&traits), uint32_t(KIND_INT32));
  EXPECT_EQ(traits.i32, 6);
  EXPECT_EQ(Real(track, "visible"), 1.0);
  // Writing the value visible already has adds no tag.
  Set(track, "visible", 1);
  EXPECT_EQ(track->tags, nullptr);
  Set(track, "enabled", 0);
  EXPECT_EQ(Real(track, "enabled"), 0.0);
  EXPECT_EQ(Real(track, "linked"), 0.0);
  EXPECT_EQ(Real(track, "linkedTrack"), -1.0);
  EXPECT_EQ(Raised([&] { Get(track, "visible", 0); }), kNotArray);

  auto* real = Rooted(new CSequenceRealTrack());
  RecordingConsole debug(DebugOutputConsole);
  Set(real, "interpolation", 1);
  // 2 is refused with a debug line, so the interpolation stays 1.
  Set(real, "interpolation", 2);
  EXPECT_EQ(Real(real, "interpolation"), 1);
  EXPECT_EQ(debug.text, "Trying to set interpolation property of track to out-of-bounds value 2.000000\n");
}

// A track linked by a TagLink reads and writes its target's store. A write replaces the whole
// store, refuses keyframes of another key class and leaves the count alone when it is refused.
TEST_F(ScriptViewTest, KeyframeArraysShowTheResolvedStoreAndReplaceItWhole) {
  auto* target = Rooted(new CSequenceGraphicTrack());
  auto* linked = Rooted(new CSequenceGraphicTrack());
  auto* first = new Keyframe<CGraphicTrackKey>();
  auto* second = new Keyframe<CGraphicTrackKey>();
  target->Store()->AddKeyframe(first);
  target->Store()->AddKeyframe(second);
  auto* link = new TagLink();
  link->linkedTrackId = target->id;
  linked->AddTag(link);
  EXPECT_EQ(Real(linked, "linked"), 1.0);
  EXPECT_EQ(Object(linked, "linkedTrack"), target);
  RValue keyframes = Get(linked, "keyframes");
  EXPECT_EQ(ObjectsOf(keyframes), (std::vector<KKObjectBase*>{first, second}));
  EXPECT_EQ(Object(target, "keyframes", 0), first);
  // The store holds two keyframes, so index 2 is past the end.
  EXPECT_EQ(Raised([&] { Get(target, "keyframes", 2); }),
            "trying to access index 2 from an array with 2 elements");
  // Written through the link: the target's keyframes change.
  RValue one = Objects({second});
  Set(linked, "keyframes", one);
  EXPECT_EQ(target->Store()->keyframeCount, 1);
  EXPECT_EQ(target->Store()->keyframeArray[0], second);
  EXPECT_EQ(linked->Store()->keyframeCount, 0);
  // Five keyframes grow the block to eight.
  auto* k = new Keyframe<CGraphicTrackKey>();
  // The same keyframe may fill all five entries.
  RValue five = Objects({k, k, k, k, k});
  Set(target, "keyframes", five);
  EXPECT_EQ(target->Store()->keyframeCapacity, 8);
  // A plain number is ignored, and the five keyframes stay.
  EXPECT_EQ(Raised([&] { Set(target, "keyframes", 5); }), "");
  EXPECT_EQ(target->Store()->keyframeCount, 5);
  EXPECT_EQ(Raised([&] { Set(target, "keyframes", one, 0); }),
            "Can't currently set an individual element of the keyframes property");
  // A keyframe of another key class would be read as a graphic one.
  RValue other = Objects({new Keyframe<CAudioTrackKey>()});
  EXPECT_EQ(Raised([&] { Set(target, "keyframes", other); }),
            "Invalid value found in keyframe array passed to keyframes property");
  // The refused write leaves all five.
  EXPECT_EQ(target->Store()->keyframeCount, 5);

  auto* group = Rooted(new CSequenceGroupTrack());
  // A group has no keyframe store: a read gives -1 and a write raises.
  EXPECT_EQ(Real(group, "keyframes"), -1.0);
  EXPECT_EQ(Raised([&] { Set(group, "keyframes", one); }), "Track data is corrupted");

  for (RValue* v : {&keyframes, &one, &five, &other}) RValue_Free(v);

  // A store's own member reads and writes the store itself, also after a
  // collection (the store keeps its accessor; the test's arrays are gone).
  Collect(false);
  IKeyframeStore* store = target->GetKeyframeStore();
  // The store's accessor survives the collection. Index 9 is past its five entries.
  EXPECT_EQ(Raised([&] { Get(store, "keyframes", 9); }),
            "trying to access index 9 from an array with 5 elements");
  // keyframeArray[4] is k, so the store ends with one entry, k.
  RValue again = Objects({target->Store()->keyframeArray[4]});
  Set(store, "keyframes", again);
  RValue_Free(&again);
  EXPECT_EQ(store->GetKeyframeCount(), 1);
  EXPECT_EQ(Object(store, "keyframes", 0), k);
}

// A sequence's own stores list on read but refuse indexed reads and writes, and the message store
// refuses moment keyframes. Once the store pointer is null, a read gives -1 and a write raises.
TEST_F(ScriptViewTest, SequenceStoresRefuseElementReads) {
  CSequence* s = SequenceManager::CreateSequence();
  auto* moment = new Keyframe<CMomentEventKey>();
  s->momentKeyframes->AddKeyframe(moment);
  RValue moments = Get(s, "momentKeyframes");
  EXPECT_EQ(ObjectsOf(moments), std::vector<KKObjectBase*>{moment});
  EXPECT_EQ(Raised([&] { Get(s, "momentKeyframes", 0); }), kNotArray);
  EXPECT_EQ(Raised([&] { Set(s, "messageEventKeyframes", moments, 0); }),
            "Can't currently set an individual element of the keyframes property");
  EXPECT_EQ(Raised([&] { Set(s, "messageEventKeyframes", moments); }),
            "Invalid value found in keyframe array passed to keyframes property");
  s->messageEventKeyframes = nullptr;
  EXPECT_EQ(Real(s, "messageEventKeyframes"), -1.0);
  EXPECT_EQ(Raised([&] { Set(s, "messageEventKeyframes", moments); }), "Sequence data is corrupted");
  RValue_Free(&moments);
}

// Each clip-mask slot takes only a track of its own class, so a mask track offered as subject and
// a plain number are both refused. An empty slot reads -1, setting subject leaves mask empty, and
// the clip track has no keyframes to read.
TEST_F(ScriptViewTest, ClipMaskPartsTakeOnlyTheirOwnKind) {
  auto* clip = Rooted(new CSequenceClipMaskTrack());
  auto* mask = Rooted(new CSequenceClipMask_MaskTrack());
  auto* subject = Rooted(new CSequenceClipMask_SubjectTrack());
  EXPECT_STREQ(clip->class_name, "SequenceClipMaskTrack");
  EXPECT_EQ(Real(clip, "mask"), -1.0);
  EXPECT_EQ(Raised([&] { Set(clip, "subject", test_support::ObjectValue(mask)); }),
            "Attempting to set subject track to an invalid value");
  EXPECT_EQ(Raised([&] { Set(clip, "mask", 3); }), "Attempting to set mask track to an invalid value");
  Set(clip, "subject", test_support::ObjectValue(subject));
  EXPECT_EQ(Object(clip, "subject"), subject);
  EXPECT_EQ(Real(clip, "mask"), -1.0);
  Set(clip, "mask", test_support::ObjectValue(mask));
  EXPECT_EQ(Object(clip, "mask"), mask);
  EXPECT_EQ(Real(clip, "keyframes"), -1.0);
}

// Name lookups are case-sensitive. With three sequences at indices 0, 1 and 2, neither -1 nor 3
// exists. A sequence without a name, or an index past the slots, gives a null name, and removing
// the unnamed sequence leaves index 1 empty.
TEST_F(ScriptViewTest, SequenceAssetLookupsCountLetterCase) {
  SequenceManager::CreateSequence();
  CSequence* unnamed = SequenceManager::CreateSequence();
  CSequence* intro = SequenceManager::CreateSequence();
  intro->name = String_Duplicate("Intro");
  EXPECT_EQ(Sequence_FindIndexByName("Intro"), intro->index);
  EXPECT_EQ(Sequence_FindIndexByName("intro"), -1);
  EXPECT_TRUE(Sequence_Exists(unnamed->index));
  EXPECT_FALSE(Sequence_Exists(-1));
  EXPECT_FALSE(Sequence_Exists(3));
  EXPECT_STREQ(Sequence_GetName(intro->index), "Intro");
  EXPECT_EQ(Sequence_GetName(unnamed->index), nullptr);
  EXPECT_EQ(Sequence_GetName(7), nullptr);
  SequenceManager::RemoveSequence(unnamed);
  EXPECT_FALSE(Sequence_Exists(1));
}

}  // namespace
