// The whole runner on a writer-built game with two sequences and three
// curves: at the first step the ACRV and SEQN chunks have been read, the
// keys sit where links put them, the curves evaluate, and the prepare step
// has bound event members and moment functions by name and placed the
// room's sequences on a layer of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "runner/core/script/code_function.h"
#include "runner/core/script/compiled_link.h"
#include "runner/core/script/method.h"
#include "runner/data/link_record.h"
#include "runner/sequences/tracks/anim_curve.h"
#include "runner/sequences/tracks/sequence.h"
#include "runner/sequences/tracks/sequence_manager.h"
#include "runner/sequences/tracks/sequence_object_map.h"
#include "runner/sequences/tracks/sequence_tracks.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/rooms/frame_stages.h"
#include "runner/world/rooms/layer.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/support/small_game.h"
#include "tests/support/whole_runner_test.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/sequence_chunk.h"

namespace {

using namespace test_support;

// What the step saw.
struct Seen {
  // Filled from g_SequenceManager on the first step; the test expects both written sequences,
  // seq_intro and seq_other.
  int32_t sequences = 0;
  std::string second_name;
  std::vector<float> curve_values;
  // Keyframe count in the first track's own store; the test expects 0.
  int32_t linked_keys = -1;
  // Keyframe count the last track resolves to; the test expects 2.
  int32_t target_keys = -1;
  // The message key was written at frame 59.9999; the test expects it read back as 60.
  float snapped_frame = 0;
  // The moment key was written with length 5; the test expects it read back as 0.
  float moment_length = -1;
  // Starts at -2 so an unset field cannot equal -1 (a row Row could not find) or -3 (a member
  // FunctionOf could not find).
  int32_t create_function = -2;
  int32_t step_function = -2;
  int32_t moment_function = -2;
  std::vector<int32_t> rows;  // of get_timer, random_get_seed and date_current_datetime
  std::vector<int32_t> placed;   // the sequences on the room's "Sequence" layer
};
Seen g_seen;

// Gives the function id bound to the named member, or -3 when the object has no such member.
int32_t FunctionOf(KKObjectBase* object, const char* member) {
  RValue* value = object->FindMemberByName(member);
  return value != nullptr ? Method_GetFunctionId(value) : -3;
}

// Starts at -1, which is returned if the lookup writes nothing.
int32_t Row(const char* name) {
  int32_t index = -1;
  Code_Function_Find(name, &index);
  return index;
}

// Reads everything on the first Step and then ends the game, so only that one step's view of the
// loaded data is recorded.
RValue& OnStep(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  g_seen.sequences = g_SequenceManager.sequences.count;
  CSequence* first = Sequence_Get(0);
  CSequence* second = Sequence_Get(1);
  // If either sequence or the second name is missing, nothing is recorded, and the test's
  // expectations fail instead of dereferencing null.
  if (first != nullptr && second != nullptr && second->name != nullptr) {
    g_seen.second_name = second->name;
    for (int32_t i = 0; i < 3; ++i) {
      CAnimCurve* curve = AnimCurve_Get(i);
      // At 0.25 the "ramp" line from 0 to 10 gives 2.5, the "drop" line from 4 to 0 gives 3, and
      // the smooth curve through (0,0), (0.5,0.5) and (1,1) gives about 0.25; -1 marks a missing
      // curve.
      g_seen.curve_values.push_back(curve != nullptr ? curve->channels[0]->Evaluate(0.25f) : -1);
    }
    g_seen.target_keys = first->lastTrack->ResolveKeyframeCount();
    g_seen.linked_keys = first->firstTrack->GetKeyframeStore()->GetKeyframeCount();
    g_seen.snapped_frame = first->messageEventKeyframes->keyframeArray[0]->frame;
    Keyframe<CMomentEventKey>* moment = first->momentKeyframes->keyframeArray[0];
    g_seen.moment_length = moment->length;
    g_seen.create_function = FunctionOf(first, "event_create");
    g_seen.step_function = FunctionOf(first, "event_step");
    // The moment keyframe's key 0 must carry an "event" member bound to the function named in its
    // channel.
    g_seen.moment_function = FunctionOf(Keyframe_FindKey(moment, 0), "event");
    // Kept in the order create, step, moment so the test can compare the three bound ids against
    // this vector element by element.
    g_seen.rows = {Row("get_timer"), Row("random_get_seed"), Row("date_current_datetime")};
    for (CLayer* layer = g_CurrentRoom->layers.head; layer != nullptr; layer = layer->next) {
      // Only the layer named exactly "Sequence" counts; other layers are skipped.
      if (layer->name == nullptr || std::strcmp(layer->name, "Sequence") != 0) continue;
      for (CLayerElement* e = layer->elements.head; e != nullptr; e = e->next) {
        if (e->kind == LAYER_ELEMENT_SEQUENCE) {
          g_seen.placed.push_back(static_cast<CLayerSequenceElement*>(e)->sequence_index);
        }
      }
    }
  }
  // Ending here makes the first step the only one.
  Command_GameEnd();
  return result;
}

const std::array<CompiledCodeRow, 1> kRows = {
    CompiledCodeRow{"vsl_Object_obj_watch_Step_0", OnStep, nullptr}};

class RunnerSequencesTest : public test_support::WholeRunnerTest {
 protected:
  // g_seen is a global, so it is reset here, before each run writes into it.
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_seen = Seen{};
    static constexpr FrameStageRow kSteps[] = {
        {FRAME_STAGE_STEP, [] { Event_PerformAll(EVENT_STEP, 0); }}};
    FrameStages_Register(kSteps);
    LinkRecord_SetLinkFunction(test_support::LinkRows<kRows>);
  }

  std::string WriteGame() {
    using namespace datafile;
    DataFileWriter w;
    w.Gen8(SmallHeader(64, 48));
    // A two-point channel from (0, from) to (1, to); at 0.25 it gives from + 0.25 × (to − from).
    auto line = [](float from, float to) {
      return CurveChannelRecord{"", 0, 16, {{0, from}, {1, to}}};
    };
    CurveChannelRecord bezier{"", 2, 16, {{0, 0}, {0.5f, 0.5f}, {1, 1}}};
    // Curve indices follow this order: ramp is 0, drop is 1, smooth is 2, which is how OnStep
    // reads them.
    WriteAcrv(w, {{"ramp", {line(0, 10)}}, {"drop", {line(4, 0)}}, {"smooth", {bezier}}});

    SequenceRecord s;
    s.name = "seq_intro";
    s.length = 60;
    KeyframeRecord message;
    // Just short of the sequence's length of 60, to check that the reader snaps it to 60.
    message.frame = 59.9999f;
    message.channels = {{0, {Word(1), Text("hello")}}};
    s.message_keyframes = {message};
    KeyframeRecord moment;
    moment.frame = 10;
    moment.length = 5;
    // Functions that take no arguments: the sequence plays, and calls them.
    moment.channels = {{0, {Word(0), Text("date_current_datetime")}}};
    s.moment_keyframes = {moment};
    // Index 0 names get_timer, which the test expects bound to event_create; index 3 is named
    // twice, and the test expects the later name, random_get_seed, on event_step.
    s.event_functions = {{0, "get_timer"}, {3, "randomize"}, {3, "random_get_seed"},
                         {-1, "get_timer"}, {4, "no_such"}};
    TrackRecord target;
    target.type_name = "GMGraphicTrack";
    target.name = "target";
    KeyframeRecord key;
    key.channels = {{0, {Word(0)}}};
    KeyframeRecord later = key;
    later.frame = 10;
    target.keyframes = {key};
    // The first track read takes the next id; the second links to it.
    TrackRecord linked = target;
    linked.name = "linked";
    // SequenceTrackIdCounter is read when the game is written, so the tag holds the id the first
    // track will take when it is read.
    linked.tags = {{0, SequenceTrackIdCounter}};
    linked.keyframes = {later};
    s.tracks = {target, linked};
    SequenceRecord other;
    other.name = "seq_other";
    WriteSeqn(w, {s, other});

    w.Objt({ObjectOf("obj_watch", {{EVENT_STEP, 0, 0}})});
    RoomRecord room = SmallRoom("rm_watch", 64, 48, {Placed(100001)}, 3);
    // Only 0 and 1 are real sequence indices; the test expects exactly those two placed, so 5 and
    // -2 must be dropped.
    room.sequences = {1, 5, 0, -2};
    w.Room({room});
    return WriteGameFile("sequences.win", w.Finish());
  }
};

TEST_F(RunnerSequencesTest, TheSequenceAndCurveChunksAreReadAndBound) {
  ASSERT_EQ(Run(WriteGame()), 0);
  EXPECT_EQ(g_seen.sequences, 2);
  EXPECT_EQ(g_seen.second_name, "seq_other");
  ASSERT_EQ(g_seen.curve_values.size(), 3u);
  EXPECT_FLOAT_EQ(g_seen.curve_values[0], 2.5f);
  EXPECT_FLOAT_EQ(g_seen.curve_values[1], 3.0f);
  EXPECT_NEAR(g_seen.curve_values[2], 0.25f, 1e-4f);
  // Exact equality holds because 59.9999 is snapped to 60.0 itself, not just rounded near it.
  EXPECT_EQ(g_seen.snapped_frame, 60.0f);
  EXPECT_EQ(g_seen.moment_length, 0.0f);
  EXPECT_EQ(g_seen.target_keys, 2);
  EXPECT_EQ(g_seen.linked_keys, 0);
  // Pairs each bound member with the function row of the same name: create with get_timer, step
  // with random_get_seed, moment with date_current_datetime.
  EXPECT_EQ((std::vector<int32_t>{g_seen.create_function, g_seen.step_function,
                                  g_seen.moment_function}),
            g_seen.rows);
  // Without this, all of them being -1 (both sides unfound) would also pass the comparison above.
  EXPECT_GE(g_seen.create_function, 0);
  // The order of layer elements is not asserted, so both sides are compared sorted.
  std::sort(g_seen.placed.begin(), g_seen.placed.end());
  EXPECT_EQ(g_seen.placed, (std::vector<int32_t>{0, 1}));
}

}  // namespace
